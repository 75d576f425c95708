/*
 * Builds the copy in one pass, judging each character by its code.
 */
#include "LogText.h"

wxString LogText(const wxString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    wxString out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        const wxUint32 code = c.GetValue();
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        {
            out += wxS("\\x");
            // High digit first: 0x1B gives 1, then B. Escaped codes stay below 0xA0, so two digits
            // suffice.
            out += kHex[(code >> 4) & 0x0F];
            out += kHex[code & 0x0F];
        }
        else
            out += c;
    }
    return out;
}

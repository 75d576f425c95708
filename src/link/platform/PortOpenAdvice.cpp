/*
 * Assembles one message from a reason, a fix and a path, in English or translated. Set and
 * WithPath only store values and return the object, so calls can be chained. Text and UserText
 * both go through Build, which fills the placeholders on each call, so the same parts serve either
 * language.
 */
#include "PortOpenAdvice.h"

#include <wx/translation.h>

CPortOpenAdvice::CPortOpenAdvice(const char* reason, const char* fix) : m_reason(reason), m_fix(fix)
{
}

CPortOpenAdvice CPortOpenAdvice::SystemText(const wxString& text)
{
    CPortOpenAdvice advice;
    advice.m_system = text;
    return advice;
}

CPortOpenAdvice& CPortOpenAdvice::Set(const char* placeholder, const wxString& value)
{
    m_values.emplace_back(placeholder, value);
    return *this;
}

CPortOpenAdvice& CPortOpenAdvice::WithPath(const wxString& path)
{
    m_path = path;
    return *this;
}

wxString CPortOpenAdvice::Text() const
{
    return Build(false);
}

wxString CPortOpenAdvice::UserText() const
{
    return Build(true);
}

wxString CPortOpenAdvice::Build(bool translate) const
{
    if (IsEmpty())
        return wxString();
    auto part = [&](const char* text)
    {
        // Translated before filling, because the lookup needs the text with its placeholders still
        // in it.
        const wxString s =
            translate ? wxGetTranslation(wxString::FromUTF8(text)) : wxString::FromUTF8(text);
        // One pass over the text: a value is never searched again, so a path
        // that happens to contain "<GROUP>" stays as it is.
        wxString filled;
        for (size_t i = 0; i < s.length();)
        {
            bool replaced = false;
            // The first stored match wins, so setting a placeholder again does not change its
            // value.
            for (const auto& [name, value] : m_values)
            {
                if (s.compare(i, name.length(), name) == 0)
                {
                    filled += value;
                    i += name.length();
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                filled += s[i++];
        }
        return filled;
    };
    // The system's own words bypass part: neither translated nor searched for placeholders.
    wxString text = m_reason != nullptr ? part(m_reason) : m_system;
    if (m_fix != nullptr)
        text += "; " + part(m_fix);
    if (!m_path.empty())
        text = m_path + ": " + text;
    return text;
}

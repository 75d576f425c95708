#pragma once

// The program's translations: picks the catalogue of the user's language
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as the desktop sets them) and falls
// back to the English texts written in the code when there is none.
//
// Catalogues are looked up as <prefix>/<lang>/LC_MESSAGES/rxx4-loader.mo under
// these prefixes, first match wins:
//   - "locale" beside the executable (the build folder),
//   - "../share/locale" from the executable (an installed tree, wherever its
//     root was unpacked),
//   - the locale folder of the prefix the program was configured for.
//
// Threads: GUI thread, before the first window is built.

#include <wx/string.h>

class CTranslations
{
public:
    // The catalogue's domain, also the name of its .mo file.
    static const char* const Domain;

    // Installs the toolkit's translations with the program's catalogue (and the toolkit's
    // own, when the system has it) and returns the language whose catalogue is
    // used: a code such as "de", or "en" when the texts stay as written.
    // executablePath: the program's argv[0] or full path (for the lookup beside it).
    static wxString Install(const wxString& executablePath);
};

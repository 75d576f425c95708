#include "CTranslations.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#ifndef RXX4_INSTALL_LOCALEDIR
#define RXX4_INSTALL_LOCALEDIR "/usr/local/share/locale"
#endif

const char* const CTranslations::Domain = "rxx4-loader";

wxString CTranslations::Install(const wxString& executablePath)
{
    // The catalogues are read by the toolkit itself from the language
    // variables, so the texts follow the user's language even where the
    // system's locale of that language was never generated. The C library's
    // locale is left as the toolkit set it: numbers in log lines and on the
    // wire keep their form.
    wxFileName exe(executablePath);
    if (!exe.IsAbsolute())
        exe = wxFileName(wxStandardPaths::Get().GetExecutablePath());
    const wxString dir = exe.GetPath();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(dir + wxT("/locale"));
    wxFileName installed(dir + wxT("/../share/locale"), wxString());
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(installed.GetPath());
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxT(RXX4_INSTALL_LOCALEDIR));

    wxTranslations* translations = new wxTranslations;
    wxTranslations::Set(translations); // takes ownership, deletes the one before
    translations->AddStdCatalog();
    if (!translations->AddCatalog(Domain, wxLANGUAGE_ENGLISH_US))
        return wxT("en");
    const wxString language = translations->GetBestTranslation(Domain, wxLANGUAGE_ENGLISH_US);
    return language.empty() ? wxString(wxT("en")) : language;
}

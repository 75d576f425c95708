// What the user reads in German besides the pages' texts: the buttons of the
// program's message boxes (GTK would take them from the C library's locale,
// which stays "C"), the transfer rate with a decimal comma, and the count of
// ports that could not be opened in its singular and plural forms. English,
// with no catalogue, stays as written.

#include "CNotFoundStep.h"
#include "CThroughput.h"
#include "CUpgradeSetup.h"
#include "TranslatedMessageBox.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include <vector>

namespace
{

// Answers every message box with a given button and notes its labels, as
// the user would see them (GTK marks the mnemonic with "_").
class BoxAnswerer : public wxModalDialogHook
{
public:
    explicit BoxAnswerer(int answer) : m_answer(answer) { Register(); }

    std::vector<wxString> labels; // yes, no, cancel, ok of the last box
    long style = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr)
            return wxID_NONE;
        labels = {Plain(box->GetYesLabel()), Plain(box->GetNoLabel()), Plain(box->GetCancelLabel()),
                  Plain(box->GetOKLabel())};
        style = box->GetMessageDialogStyle();
        return m_answer;
    }

private:
    static wxString Plain(wxString label)
    {
        label.Replace("_", "");
        label.Replace("&", "");
        return label;
    }
    int m_answer;
};

// The program's catalogue of a language, from the build, for one test.
class Catalogue
{
public:
    explicit Catalogue(const char* language)
    {
        // The test runs from the build folder, where the catalogues are compiled.
        const wxString dir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(dir + "/locale");
        auto* translations = new wxTranslations;
        translations->SetLanguage(language);
        wxTranslations::Set(translations);
        m_loaded = translations->AddCatalog("rxx4-loader", wxLANGUAGE_ENGLISH_US);
    }
    ~Catalogue() { wxTranslations::Set(nullptr); }
    bool Loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

struct BoxCase
{
    long style;
    int button; // what the user presses
    int result; // what the program gets
};

TEST(LocalizedTexts, MessageBoxesLabelTheirButtonsInTheUsersLanguage)
{
    const BoxCase cases[] = {
        {wxYES_NO | wxCANCEL | wxICON_ERROR, wxID_YES, wxYES},
        {wxYES_NO | wxCANCEL, wxID_CANCEL, wxCANCEL},
        {wxYES_NO, wxID_NO, wxNO},
        {wxOK | wxCANCEL | wxICON_ERROR, wxID_OK, wxOK},
    };
    struct Language
    {
        const char* code;
        std::vector<wxString> labels; // yes, no, cancel, ok
    };
    const Language languages[] = {
        {"de", {"Ja", "Nein", "Abbrechen", "OK"}},
        {"en", {"Yes", "No", "Cancel", "OK"}},
    };
    for (const Language& language : languages)
    {
        SCOPED_TRACE(language.code);
        Catalogue catalogue(language.code);
        if (wxString(language.code) != "en")
        {
            ASSERT_TRUE(catalogue.Loaded());
        }
        for (const BoxCase& c : cases)
        {
            SCOPED_TRACE(c.style);
            BoxAnswerer answerer(c.button);
            EXPECT_EQ(TranslatedMessageBox("text", "caption", c.style, nullptr), c.result);
            EXPECT_EQ(answerer.labels, language.labels);
        }
    }
}

TEST(LocalizedTexts, BoxesWithoutAnIconGetWxMessageBoxsIcon)
{
    BoxAnswerer answerer(wxID_YES);
    TranslatedMessageBox("text", "caption", wxYES_NO, nullptr);
    EXPECT_TRUE(answerer.style & wxICON_QUESTION);
    BoxAnswerer ok(wxID_OK);
    TranslatedMessageBox("text", "caption", wxOK, nullptr);
    EXPECT_TRUE(ok.style & wxICON_INFORMATION);
}

TEST(LocalizedTexts, TheRateHasTheLanguagesDecimalMark)
{
    {
        Catalogue german("de");
        ASSERT_TRUE(german.Loaded());
        EXPECT_EQ(CThroughput::Format(11520, 12), "11,5 kB/s, noch 0:12");
        EXPECT_EQ(CThroughput::Format(100, 3725), "0,1 kB/s, noch 1:02:05");
    }
    EXPECT_EQ(CThroughput::Format(11520, 12), "11.5 kB/s, 0:12 left");
}

TEST(LocalizedTexts, PortsNotOpenedAreCountedInTheRightForm)
{
    struct CountCase
    {
        const char* language;
        size_t more;
        const char* line;
    };
    const CountCase cases[] = {
        {"de", 1, "1 weitere Schnittstelle konnte nicht geöffnet werden (siehe Protokoll)."},
        {"de", 2, "2 weitere Schnittstellen konnten nicht geöffnet werden (siehe Protokoll)."},
        {"en", 1, "1 more port could not be opened (see the log)."},
        {"en", 3, "3 more ports could not be opened (see the log)."},
    };
    for (const CountCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.more);
        Catalogue catalogue(c.language);
        CUpgradeSetup setup;
        for (size_t i = 0; i < CNotFoundStep::MaxFailuresShown + c.more; ++i)
            setup.m_portOpenFailures.push_back({wxString::Format("/dev/ttyS%zu", i), "busy"});
        const wxString text = CNotFoundStep::GetPortFailureText(setup);
        EXPECT_TRUE(text.EndsWith(wxString::FromUTF8(c.line) + "\n")) << text;
    }
}

} // namespace

// What the user reads in German besides the pages' texts: the buttons of the
// program's message boxes (GTK would take them from the C library's locale,
// which stays "C"), the transfer rate with a decimal comma, and the count of
// ports that could not be opened in its singular and plural forms. English,
// with no catalogue, stays as written.

#include "AgreementText.h"
#include "CNotFoundStep.h"
#include "CThroughput.h"
#include "CUpgradeSetup.h"
#include "SerialDevicePosix.h"
#include "TranslatedMessageBox.h"
#include "VersionTables.h"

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

// The most important sentence of the not-found page, why the port could not
// be opened and what to do, is German in German; the log keeps English.
TEST(LocalizedTexts, NotFoundPageGivesThePermissionReasonInGerman)
{
    CSerialDevicePosix::DeviceAccess access;
    access.path = "/dev/ttyUSB0";
    access.kernelName = "ttyUSB0";
    access.mode = 020660;
    access.owner = "root";
    access.group = "dialout";
    access.groupJoinable = true;
    access.inGroup = CSerialDevicePosix::GroupMembership::Listed;
    access.serialGroup = "dialout";
    const CPortOpenAdvice advice = CSerialDevicePosix::AccessDeniedAdvice(access);
    CUpgradeSetup setup;
    setup.m_portOpenFailures.push_back({"/dev/ttyUSB0", advice.Text(), advice});

    Catalogue german("de");
    ASSERT_TRUE(german.Loaded());
    EXPECT_EQ(CNotFoundStep::GetPortFailureText(setup),
              wxString::FromUTF8("\n/dev/ttyUSB0 konnte nicht geöffnet werden: Zugriff verweigert; "
                                 "der Benutzer wurde der Gruppe dialout erst nach der Anmeldung "
                                 "hinzugefügt: Melden Sie sich ab und wieder an.\n"));
    EXPECT_EQ(advice.Text(), "permission denied; the user joined the group dialout after logging "
                             "in: log out and in again");
}

// Texts the program builds from parts, in German: each part has its German
// text, so nothing English is left between them. The marked texts alone are
// checked against the catalogue by Translations.GermanCatalogueCoversTheTemplate.
TEST(LocalizedTexts, TextsBuiltFromPartsAreGermanThroughout)
{
    using M = CSerialDevicePosix::GroupMembership;
    Catalogue german("de");
    ASSERT_TRUE(german.Loaded());

    // Every reason a port gives, with every fix: no English part is left.
    std::vector<CPortOpenAdvice> advices;
    for (bool owns : {false, true})
        for (bool joinable : {false, true})
            for (mode_t mode : {0600, 0640, 0660, 0000})
                for (M in : {M::None, M::Listed, M::Active})
                {
                    CSerialDevicePosix::DeviceAccess access;
                    access.path = "/dev/ttyUSB0";
                    access.kernelName = "ttyUSB0";
                    access.mode = 020000 | mode;
                    access.userOwns = owns;
                    access.owner = "root";
                    access.group = joinable ? "dialout" : "root";
                    access.groupJoinable = joinable;
                    access.inGroup = access.inSerialGroup = in;
                    access.serialGroup = "dialout";
                    advices.push_back(CSerialDevicePosix::AccessDeniedAdvice(access));
                }
    const char* englishWords[] = {"denied", " the ", " user", "log out", "add ",
                                  "give ",  "only",  "which", "keep",    "belongs"};
    for (const CPortOpenAdvice& advice : advices)
    {
        const wxString text = advice.UserText();
        for (const char* word : englishWords)
            EXPECT_EQ(text.Find(word), wxNOT_FOUND) << text;
    }

    // The versions dialog: headings German, names of models and boards as given.
    const wxString mcu = BuildMcuVersionTable() + BuildDspVersionTable();
    for (const char* english : {"MCU Versions", "<b>Model</b>", "Digital Tuner", "DSP Versions"})
        EXPECT_EQ(mcu.Find(english), wxNOT_FOUND) << english;
    EXPECT_NE(mcu.Find("MCU-Versionen"), wxNOT_FOUND);
    EXPECT_NE(mcu.Find("R544"), wxNOT_FOUND);

    // The module names of the finished page's table.
    EXPECT_EQ(wxGetTranslation("Main"), "Hauptsystem");

    // The agreement names the buttons the German dialog shows.
    const wxString agreement = AgreementHtmlFor("de");
    EXPECT_NE(agreement.Find(wxString::FromUTF8("„Ich stimme zu“")), wxNOT_FOUND);
    EXPECT_NE(agreement.Find(wxString::FromUTF8("„Ich lehne ab“")), wxNOT_FOUND);
    EXPECT_EQ(agreement.Find("I Agree"), wxNOT_FOUND);
    EXPECT_EQ(wxString(AgreementHtmlFor("en")), wxString(AgreementHtml));
}

} // namespace

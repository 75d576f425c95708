// The upgrade selection page (index 6) on a real wizard dialog: the ticks that
// the version comparison gives, the rows per video board kind, when the page
// is skipped and the load flags that Next stores.

#include "SelectPagesFixture.h"

#include "CSelectUpgradeStep.h"

#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/stattext.h>

namespace
{
// Window names of the four cells of each module row, by module kind.
const char* const RowNames[MODULE_COUNT][4] = {
    {"ID_MAIN_NAME", "ID_MAIN_DETECTED", "ID_MAIN_LATEST", "ID_MAIN_LOAD"},
    {"ID_LCD_NAME", "ID_LCD_DETECTED", "ID_LCD_LATEST", "ID_LCD_LOAD"},
    {"ID_DSP_NAME", "ID_DSP_DETECTED", "ID_DSP_LATEST", "ID_DSP_LOAD"},
    {"ID_VIDEO_NAME_1", "ID_VIDEO_DETECTED_1", "ID_VIDEO_LATEST_1", "ID_VIDEO_LOAD_1"},
    {"ID_VIDEO_NAME_2", "ID_VIDEO_DETECTED_2", "ID_STATICTEXT17", "ID_VIDEO_LOAD_2"},
    {"ID_UART_NAME", "ID_UART_DETECTED", "ID_UART_LATEST", "ID_UART_LOAD"},
};

// Each test fills State() first and shows the page afterwards, because the rows and ticks are
// worked out from the state when the page is entered. The helpers address a row by module kind and
// a cell by its place in RowNames: 0 name, 1 detected, 2 latest, 3 load box.
class SelectUpgradeStepTest : public SelectPagesTest
{
protected:
    // A selected build that has no built-in main image: the preparation then
    // leaves the latest versions as the test put them.
    void SelectWithoutImages(int videoKind) { State().m_selected.m_videoBoard = videoKind; }
    // A ZN782M build on both sides, detected and selected, as the hardware
    // pages leave it; the words may differ.
    void SelectZN782M(const wxString& model, const wxString& build, uint32_t selectedWord,
                      uint32_t detectedWord)
    {
        // The detected build comes first here and in words, although the parameters take the
        // selected word first. Both arrays must keep the same order, or the two words change
        // sides.
        CBuildInfo* builds[] = {&State().m_detected, &State().m_selected};
        const uint32_t words[] = {detectedWord, selectedWord};
        for (int i = 0; i < 2; ++i)
        {
            // The word goes in before the model and build name, because it tells which ZN782M
            // variant the build is.
            builds[i]->m_hardwareConfig = words[i];
            ASSERT_TRUE(builds[i]->SetModel(model));
            ASSERT_TRUE(builds[i]->SetBuild(build)) << build;
            ASSERT_TRUE(builds[i]->SetDspBoard(2));
        }
    }
    void ShowUpgradePage()
    {
        // The step may decline to show and pass the wizard on to a later index, so the landing
        // index is checked before a test reads any cell. A failed ASSERT leaves only this helper,
        // not the calling test.
        m_dialog->ShowStep(6);
        ASSERT_EQ(Index(), 6);
    }
    wxCheckBox* Box(int kind) const { return Find<wxCheckBox>(RowNames[kind][3]); }
    wxString Text(const char* name) const
    {
        wxStaticText* text = Find<wxStaticText>(name);
        // A missing window yields a text that no expectation contains, so the comparison fails
        // with a readable message instead of a null dereference.
        return text != nullptr ? text->GetLabel() : wxString("(missing)");
    }
    // Whether a row is shown; all four cells must agree.
    bool RowShown(int kind) const
    {
        bool shown = false;
        for (int cell = 0; cell < 4; ++cell)
        {
            wxWindow* window = Find<wxWindow>(RowNames[kind][cell]);
            // A row with a missing cell counts as hidden, so a test that expects the row to be
            // shown fails.
            if (window == nullptr)
                return false;
            // The name cell sets the answer and the other three are compared with it. A row shown
            // in part therefore fails the test, whatever the caller expects of the result.
            if (cell == 0)
                shown = window->IsShown();
            EXPECT_EQ(window->IsShown(), shown) << RowNames[kind][cell];
        }
        return shown;
    }
    void PresetLoadFlags(bool value)
    {
        for (bool& flag : State().m_loadModule)
            flag = value;
    }
    std::vector<bool> LoadFlags()
    {
        // The copy lets one comparison cover the whole array and print it on failure; the position
        // in the vector is the module kind.
        return std::vector<bool>(State().m_loadModule, State().m_loadModule + MODULE_COUNT);
    }
};
} // namespace

TEST_F(SelectUpgradeStepTest, PageShowsTheIntroductionAndBoldHeaders)
{
    // Kind 4 is one of the boards with a single video row, which is why that row is called plain
    // "Video" below.
    SelectWithoutImages(4);
    ShowUpgradePage();

    EXPECT_TRUE(Page()->IsShown());
    EXPECT_EQ(Text("ID_STATICTEXT1"),
              "Please select the firmware components you wish to load.\n\nBy default, only items "
              "which are not detected as already being the latest version are selected.");
    const struct
    {
        const char* name;
        const char* text;
    } headers[] = {{"ID_STATICTEXT11", "Firmware"},
                   {"ID_STATICTEXT5", "Detected Version"},
                   {"ID_STATICTEXT6", "Latest Version"},
                   {"ID_STATICTEXT7", "Load?"}};
    for (const auto& header : headers)
    {
        wxStaticText* text = Find<wxStaticText>(header.name);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetLabel(), header.text);
        EXPECT_EQ(text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << header.name;
        EXPECT_FALSE(text->GetFont().GetUnderlined());
    }
    EXPECT_EQ(Text("ID_MAIN_NAME"), "Main");
    EXPECT_EQ(Text("ID_DSP_NAME"), "DSP");
    EXPECT_EQ(Text("ID_VIDEO_NAME_1"), "Video");
    // The box carries no text of its own; the "Load?" header above the column stands for it.
    EXPECT_EQ(Find<wxCheckBox>("ID_MAIN_LOAD")->GetLabel(), "");
}

// A box is ticked unless the detected version is already the latest: ticked
// when the latest is newer or the two cannot be compared.
TEST_F(SelectUpgradeStepTest, TicksTheModulesWhoseLatestVersionIsNewerOrNotComparable)
{
    struct Version
    {
        const char* detected;
        const char* latest;
        bool ticked;
    };
    struct Case
    {
        Version main, dsp, video;
    };
    // The number decides first: v2.00 against v1.99 stays clear. With equal numbers the suffix
    // counts, and a beta ranks below its plain release: "v1.44 beta 3" to "v1.44" is ticked, the
    // reverse is not. Letters tick when they differ (v1.05b to v1.05d) and stay clear when equal.
    // An empty or unreadable detected version is ticked.
    const Case cases[] = {
        {{"v1.41", "v1.44", true}, {"v1.44", "v1.44", false}, {"v1.44", "v1.41", false}},
        // No answer to the version query; trailing letters that differ.
        {{"", "v1.44", true}, {"v1.05b", "v1.05d", true}, {"v1.44 beta 3", "v1.44", true}},
        {{"v1.44", "v1.44 beta 3", false}, {"v1.05d", "v1.05d", false}, {"unknown", "v1.44", true}},
        {{"v2.00", "v1.99", false},
         {"v1.05", "v1.05d", true},
         {"v1.44 beta 2", "v1.44 beta 3", true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("main %s -> %s", c.main.detected, c.main.latest));
        // A new dialog for each case keeps versions and ticks of the case before out of this one;
        // the references to the state are taken only after it.
        NewDialog();
        SelectWithoutImages(4);
        CBuildInfo& detected = State().m_detected;
        CBuildInfo& latest = State().m_selected;
        detected.m_mainVersion = c.main.detected;
        latest.m_mainVersion = c.main.latest;
        detected.m_dspVersion = c.dsp.detected;
        latest.m_dspVersion = c.dsp.latest;
        detected.m_videoVersion = c.video.detected;
        latest.m_videoVersion = c.video.latest;
        ShowUpgradePage();

        // With video kind 4 the m_videoVersion pair appears in the MODULE_VIDEO_MCU row, so the
        // video case is looked up there.
        const struct
        {
            int kind;
            Version version;
        } rows[] = {{MODULE_MAIN, c.main}, {MODULE_DSP, c.dsp}, {MODULE_VIDEO_MCU, c.video}};
        for (const auto& row : rows)
        {
            // The version texts must appear unchanged, even an empty one or "unknown" that the
            // comparison cannot read.
            EXPECT_EQ(Text(RowNames[row.kind][1]), row.version.detected) << RowNames[row.kind][1];
            EXPECT_EQ(Text(RowNames[row.kind][2]), row.version.latest) << RowNames[row.kind][2];
            EXPECT_EQ(Box(row.kind)->GetValue(), row.version.ticked) << RowNames[row.kind][3];
        }
    }
}

// The latest versions come from the built-in images of the selected build.
TEST_F(SelectUpgradeStepTest, LatestVersionsAreThoseOfTheBuiltInImages)
{
    // The same word on both sides matters: a differing one would skip the page for the main load,
    // and no row could be read.
    SelectZN782M("R514", "R514_ZN782M_XM", 0x10000000, 0x10000000);
    // The expected texts are read from the images themselves, so new image versions need no change
    // here. Entry 2 matches the DSP board that SelectZN782M sets on both builds.
    ASSERT_TRUE(State().m_mcuData.SelectBuild("R514_ZN782M_XM"));
    ASSERT_TRUE(State().m_dspData.SelectEntry(2));
    const wxString mainImage = State().m_mcuData.GetVersion();
    const wxString dspImage = State().m_dspData.GetVersion();
    const wxString videoImage = State().m_zn782mData.GetVersion();
    // With an empty version the check of the latest main text would pass without proving that an
    // image was read.
    ASSERT_FALSE(mainImage.empty());
    CBuildInfo& detected = State().m_detected;
    // Only the main version differs from its image, so only that box may be ticked; the DSP and
    // video versions equal theirs.
    detected.m_mainVersion = "v1.01";
    detected.m_dspVersion = dspImage;
    detected.m_videoVersion = videoImage;

    ShowUpgradePage();

    EXPECT_EQ(Text("ID_MAIN_LATEST"), mainImage);
    EXPECT_EQ(Text("ID_DSP_LATEST"), dspImage);
    EXPECT_EQ(Text("ID_VIDEO_LATEST_1"), videoImage);
    EXPECT_TRUE(Box(MODULE_MAIN)->GetValue());
    EXPECT_FALSE(Box(MODULE_DSP)->GetValue());
    EXPECT_FALSE(Box(MODULE_VIDEO_MCU)->GetValue());
}

TEST_F(SelectUpgradeStepTest, VideoRowsFollowTheVideoBoardKind)
{
    struct Case
    {
        int kind;
        const char* video1; // name of the Video 1 row, nullptr = hidden
        const char* video2; // name of the Video 2 row, nullptr = hidden
    };
    // Kinds below 2 have no video row, 2 to 4 have one, and 5 has two, where the first is renamed
    // from "Video" to "Video MCU".
    const Case cases[] = {
        {-1, nullptr, nullptr},        {0, nullptr, nullptr}, {1, nullptr, nullptr},
        {2, "Video", nullptr},         {3, "Video", nullptr}, {4, "Video", nullptr},
        {5, "Video MCU", "Video VXP"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        NewDialog();
        SelectWithoutImages(c.kind);
        ShowUpgradePage();

        EXPECT_TRUE(RowShown(MODULE_MAIN));
        EXPECT_FALSE(RowShown(MODULE_LCD));
        EXPECT_TRUE(RowShown(MODULE_DSP));
        // The expected name doubles as the visibility: a nullptr means the row must be hidden, and
        // its text is then not compared.
        EXPECT_EQ(RowShown(MODULE_VIDEO_MCU), c.video1 != nullptr);
        EXPECT_EQ(RowShown(MODULE_VIDEO_VXP), c.video2 != nullptr);
        EXPECT_FALSE(RowShown(MODULE_UART));
        if (c.video1 != nullptr)
        {
            EXPECT_EQ(Text("ID_VIDEO_NAME_1"), c.video1);
        }
        if (c.video2 != nullptr)
        {
            EXPECT_EQ(Text("ID_VIDEO_NAME_2"), c.video2);
        }
        // Hidden rows keep their boxes clear; shown ones with no versions are ticked.
        for (int kind = 0; kind < MODULE_COUNT; ++kind)
            EXPECT_EQ(Box(kind)->GetValue(), RowShown(kind)) << RowNames[kind][3];
    }
}

TEST_F(SelectUpgradeStepTest, HX600RowsShowTheVideoMcuAndVxpVersions)
{
    SelectWithoutImages(5);
    CBuildInfo& detected = State().m_detected;
    CBuildInfo& latest = State().m_selected;
    // Kind 5 takes its rows from the MCU and VXP fields. A page that read m_videoVersion instead
    // would show v9.99 and fail the text checks below.
    detected.m_videoVersion = latest.m_videoVersion = "v9.99"; // not this board's
    detected.m_videoMcuVersion = "v1.01";
    latest.m_videoMcuVersion = "v1.02";
    detected.m_videoVxpVersion = "v2.03";
    latest.m_videoVxpVersion = "v2.03";
    ShowUpgradePage();

    EXPECT_EQ(Text("ID_VIDEO_DETECTED_1"), "v1.01");
    EXPECT_EQ(Text("ID_VIDEO_LATEST_1"), "v1.02");
    EXPECT_TRUE(Box(MODULE_VIDEO_MCU)->GetValue());
    EXPECT_EQ(Text("ID_VIDEO_DETECTED_2"), "v2.03");
    // The latest cell of the second video row goes by this name, as in RowNames.
    EXPECT_EQ(Text("ID_STATICTEXT17"), "v2.03");
    EXPECT_FALSE(Box(MODULE_VIDEO_VXP)->GetValue());
}

// A ZN782M board needs its main image first when the selected configuration
// word differs from the unit's: the page is skipped for the main MCU step.
TEST_F(SelectUpgradeStepTest, AChangedZN782MConfigurationWordSkipsThePageForTheMainLoad)
{
    struct Case
    {
        const char* model;
        const char* build;
        uint32_t selectedWord;
        uint32_t detectedWord;
        bool alreadyRequired; // by the hardware page
        // Expected number of log lines about a changed word; above 0 it also means that the flag
        // must be set afterwards.
        int configLines;
        int index;
    };
    // In the first case 0x100 against 0 logs one line, sets the flag and lands on 7. Equal words,
    // as in the third, leave the page at 6. The last has equal words too, but the flag set
    // beforehand is enough to skip the page, without a log line.
    const Case cases[] = {
        {"R534", "R534_ZN782M_XM", 0x00000100, 0x00000000, false, 1, 7},
        {"R514", "R514_ZN782M_XM", 0x10000000, 0x00000000, false, 1, 7},
        {"R534", "R534_ZN782M_XM", 0x01000100, 0x01000100, false, 0, 6},
        // The ZN782 board takes no word: no change required.
        {"R514", "R514_ZN782_XM", 0x00000100, 0x00000000, false, 0, 6},
        {"R514", "R514_ZN782_DAB", 0x00000000, 0x00000000, true, 0, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%s %08X/%08X", c.build, c.selectedWord, c.detectedWord));
        NewDialog();
        SelectZN782M(c.model, c.build, c.selectedWord, c.detectedWord);
        State().m_buildChangeRequired = c.alreadyRequired;
        // Lines logged while the builds were set up must not enter the count.
        ClearLog();

        // ShowUpgradePage cannot be used here, as it insists on index 6 and some cases end at 7.
        m_dialog->ShowStep(6);

        EXPECT_EQ(Logged("hardware config changed"), c.configLines);
        // The step may set the flag but must not clear one that was already set.
        EXPECT_EQ(State().m_buildChangeRequired, c.alreadyRequired || c.configLines > 0);
        EXPECT_EQ(Index(), c.index);
    }
}

TEST_F(SelectUpgradeStepTest, RecoveryAndModuleFilesNeverShowThePageAndKeepTheLoadFlags)
{
    struct Case
    {
        bool recovery;
        bool fromFile;
    };
    // The fourth combination, with both off, is the ordinary run in which the page does show.
    for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}})
    {
        SCOPED_TRACE(wxString::Format("recovery %d file %d", c.recovery, c.fromFile));
        NewDialog();
        SelectWithoutImages(4);
        State().m_recoveryMode = c.recovery;
        State().m_programFromFile = c.fromFile;
        // A mix of set and clear flags reveals a change in either direction. Had the page stored
        // its boxes, DSP would become true as well, since without versions its box is ticked.
        State().m_loadModule[MODULE_MAIN] = true;
        State().m_loadModule[MODULE_VIDEO_MCU] = true;

        m_dialog->ShowStep(6);

        EXPECT_EQ(Index(), 7);
        EXPECT_EQ(LoadFlags(), (std::vector<bool>{true, false, false, true, false, false}));
    }
}

TEST_F(SelectUpgradeStepTest, NextStoresEveryBoxIntoItsLoadFlag)
{
    struct Case
    {
        int kind;
        std::vector<int> untick; // module kinds the user unticks
        std::vector<bool> flags; // by module kind
    };
    // No versions anywhere: every shown box starts ticked.
    const Case cases[] = {
        {5,
         {MODULE_MAIN, MODULE_DSP, MODULE_VIDEO_MCU, MODULE_VIDEO_VXP},
         {false, false, false, false, false, false}},
        {4,
         {MODULE_MAIN, MODULE_DSP, MODULE_VIDEO_MCU},
         {false, false, false, false, false, false}},
        {4, {MODULE_DSP}, {true, false, false, true, false, false}},
        {5, {MODULE_MAIN}, {false, false, true, true, true, false}},
        {0, {}, {true, false, true, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        NewDialog();
        SelectWithoutImages(c.kind);
        // Starting from true proves that Next also clears the flags of hidden rows: with kind 0
        // nothing is unticked, yet LCD, both video flags and UART must end false.
        PresetLoadFlags(true);
        ShowUpgradePage();
        for (int kind : c.untick)
            Box(kind)->SetValue(false);

        PressNext();

        EXPECT_EQ(LoadFlags(), c.flags);
        // Next leads to 7 even when every box was cleared; whether there is anything to load is
        // not decided on this page.
        EXPECT_EQ(Index(), 7);
    }
}

TEST_F(SelectUpgradeStepTest, PreviousLeavesTheLoadFlagsAsTheyWere)
{
    SelectWithoutImages(4);
    // The flags are all true and the boxes all cleared, so a single box stored by Previous would
    // show up as false.
    PresetLoadFlags(true);
    ShowUpgradePage();
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
        Box(kind)->SetValue(false);

    PressPrev();

    // Which earlier page is reached is left open; the wizard must only have moved back.
    EXPECT_LT(Index(), 6);
    EXPECT_EQ(LoadFlags(), std::vector<bool>(MODULE_COUNT, true));
}

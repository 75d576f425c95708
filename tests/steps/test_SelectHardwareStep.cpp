// The hardware page (index 4) on a real wizard dialog: what each list offers
// per model, the recovery form and its refill, what Next stores and logs, and
// where Previous leads.

#include "SelectPagesFixture.h"

#include "CSelectHardwareStep.h"
#include "NameTables.h"

#include <wx/choice.h>
#include <wx/stattext.h>

namespace
{
// Drives the hardware page through its real controls and checks the lists, the stored selection,
// the log and the step the wizard lands on. A test first fills the setup, through Detect or by
// setting the recovery or from-file flag, and only then shows the page, because the form depends
// on that state. Choices are then made in the lists, and Next or Previous carries control to
// another step. The setup returned by State() is what the test, the page and the later steps
// share, so tables of cases call NewDialog before each case.
class SelectHardwareStepTest : public SelectPagesTest
{
protected:
    // Fills the detected build as detection does: configuration word first
    // (it tells the ZN782M variant), then the build name, then the DSP board
    // from the DSP version. The selected build gets the word, as from detection.
    void Detect(const wxString& model, const wxString& build, uint32_t word,
                const wxString& dspVersion)
    {
        // A reference into the setup, so the calls below change the state that the page reads. An
        // assertion that fails here ends only this helper and not the calling test.
        CBuildInfo& detected = State().m_detected;
        detected.m_hardwareConfig = word;
        ASSERT_TRUE(detected.SetModel(model));
        ASSERT_TRUE(detected.SetBuild(build)) << build;
        // The version has to be stored before SetDspBoardFromVersion, which takes no argument and
        // works from the build's own fields. An empty version must succeed too: the R544 case
        // passes "" and expects KD600.
        detected.m_dspVersion = dspVersion;
        ASSERT_TRUE(detected.SetDspBoardFromVersion());
        State().m_selected.m_hardwareConfig = word;
    }
    void ShowHardwarePage()
    {
        m_dialog->ShowStep(4);
        // Shows that the step applied. A step that does not apply is passed over, and the index
        // would then already be a later one, such as 7 for modules from files.
        ASSERT_EQ(Index(), 4);
    }
    // The lists are looked up at each call instead of being kept, since a pointer from before
    // NewDialog or a step change could refer to a page that is gone.
    wxChoice* ModelChoice() const { return Find<wxChoice>("ID_MODEL_CHOICE"); }
    wxChoice* DspChoice() const { return Find<wxChoice>("ID_DSP_CHOICE"); }
    wxChoice* VideoChoice() const { return Find<wxChoice>("ID_VIDEO_CHOICE"); }
    wxChoice* TunerChoice() const { return Find<wxChoice>("ID_TUNER_CHOICE"); }
    // Whether the label and the choice of a row are shown (both must agree).
    bool RowShown(const char* text, const char* choice) const
    {
        wxWindow* label = Find<wxStaticText>(text);
        wxWindow* list = Find<wxChoice>(choice);
        // A missing control counts as a hidden row, so the null check has to come before IsShown
        // is called on either window.
        if (label == nullptr || list == nullptr)
            return false;
        EXPECT_EQ(label->IsShown(), list->IsShown()) << text;
        return label->IsShown();
    }
};

using Texts = std::vector<wxString>;
// The order matters, because the whole list is compared entry by entry with what the page shows.
// It is the same for the five models.
const Texts AllDspBoards = {"KD300", "KD300nz", "KD600", "KD600nz"};
// The text still holds its placeholder; the test puts the model name in before comparing, so a
// page that left "<MODEL>" standing would fail.
const wxString NormalIntroduction =
    "Please make sure the correct hardware components of your <MODEL> are selected below and "
    "then press Next to continue.\n\nIf you are only performing a software update, the correct "
    "values should already be selected by default.";
} // namespace

TEST_F(SelectHardwareStepTest, OffersWhatEachModelAllowsWithTheDetectedHardwareSelected)
{
    struct Case
    {
        const char* model;
        const char* build;
        // The word decides the preselected video board where a model allows several: the R516 with
        // 0x10000000 must show HX420, while the R514 with 0 and a ZN782 build must show HX400.
        uint32_t word;
        // Decides the preselected DSP board: v1.02c gives KD300, v1.02e KD300nz, v1.05d KD600nz
        // and v1.41 KD600.
        const char* dspVersion;
        Texts videos;
        Texts tuners;
        const char* dsp;
        const char* video;
        // Follows from the end of the build name: R516_ZN782M_NONE must preselect "None", and
        // R224_ZN782M_DAB must preselect "DAB".
        const char* tuner;
    };
    const Case cases[] = {
        {"R224", "R224_ZN782M_DAB", 0, "v1.02c", {"HX450"}, {"XM", "DAB"}, "KD300", "HX450", "DAB"},
        {"R514",
         "R514_ZN782_XM",
         0,
         "v1.02e",
         {"HX400", "HX420", "HX450"},
         {"XM", "DAB"},
         "KD300nz",
         "HX400",
         "XM"},
        {"R516",
         "R516_ZN782M_NONE",
         0x10000000,
         "v1.05d",
         {"HX420", "HX450"},
         {"None", "DAB"},
         "KD600nz",
         "HX420",
         "None"},
        {"R534", "R534_ZN782M_XM", 0, "v1.41", {"HX450"}, {"XM", "DAB"}, "KD600", "HX450", "XM"},
        {"R544", "R544_ZN782M_DAB", 0, "", {"HX450"}, {"XM", "DAB"}, "KD600", "HX450", "DAB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        NewDialog();
        Detect(c.model, c.build, c.word, c.dspVersion);
        ShowHardwarePage();

        wxString introduction = NormalIntroduction;
        introduction.Replace("<MODEL>", c.model);
        EXPECT_EQ(Find<wxStaticText>("ID_STATICTEXT1")->GetLabel(), introduction);
        EXPECT_FALSE(RowShown("ID_MODEL_TEXT", "ID_MODEL_CHOICE"));
        EXPECT_TRUE(RowShown("ID_DSP_TEXT", "ID_DSP_CHOICE"));
        EXPECT_TRUE(RowShown("ID_VIDEO_TEXT", "ID_VIDEO_CHOICE"));
        EXPECT_TRUE(RowShown("ID_TUNER_TEXT", "ID_TUNER_CHOICE"));
        EXPECT_FALSE(RowShown("ID_AUDIO_TEXT", "ID_AUDIO_CHOICE"));

        EXPECT_EQ(Entries(DspChoice()), AllDspBoards);
        EXPECT_EQ(Entries(VideoChoice()), c.videos);
        EXPECT_EQ(Entries(TunerChoice()), c.tuners);
        EXPECT_EQ(Selected(DspChoice()), c.dsp);
        EXPECT_EQ(Selected(VideoChoice()), c.video);
        EXPECT_EQ(Selected(TunerChoice()), c.tuner);

        // Every item carries its index in the name table, not its position in the list.
        const struct
        {
            wxChoice* choice;
            const wxChar* const* table;
            int count;
        } lists[] = {{DspChoice(), DspBoardNames, DSP_BOARD_COUNT},
                     {VideoChoice(), VideoBoardNames, BOARD_COUNT},
                     {TunerChoice(), TunerNames, TUNER_COUNT}};
        for (const auto& list : lists)
        {
            // Position and index differ because the lists are filtered by model. HX450 is at
            // position 0 for the R224 and at position 2 for the R514, yet must carry the same
            // table index in both.
            for (unsigned i = 0; i < list.choice->GetCount(); ++i)
                EXPECT_EQ(CBuildInfo::GetChoiceClientIndex(list.choice, static_cast<int>(i)),
                          FindName(list.choice->GetString(i), list.table, list.count))
                    << list.choice->GetString(i);
        }
        // The recovery form differs here: it writes the model it shows into the selected build at
        // once, before Next.
        EXPECT_TRUE(State().m_selected.m_model.empty()) << "building the page stores nothing";
    }
}

// The model and audio rows are hidden for a detected unit, but their controls exist and carry
// labels, so this test finds them directly and does not ask RowShown. The audio list stays empty.
TEST_F(SelectHardwareStepTest, LabelsNameTheirRows)
{
    Detect("R514", "R514_ZN782M_XM", 0x10000000, "v1.02c");
    ShowHardwarePage();
    EXPECT_EQ(Find<wxStaticText>("ID_MODEL_TEXT")->GetLabel(), "Model");
    EXPECT_EQ(Find<wxStaticText>("ID_DSP_TEXT")->GetLabel(), "DSP Board");
    EXPECT_EQ(Find<wxStaticText>("ID_VIDEO_TEXT")->GetLabel(), "Video Board");
    EXPECT_EQ(Find<wxStaticText>("ID_TUNER_TEXT")->GetLabel(), "Digital Tuner");
    EXPECT_EQ(Find<wxStaticText>("ID_AUDIO_TEXT")->GetLabel(), "Stereo Audio Board");
    EXPECT_EQ(Find<wxChoice>("ID_AUDIO_CHOICE")->GetCount(), 0u);
    EXPECT_TRUE(Page()->IsShown());
}

// A detected R514 with an HX420 (configuration word 1xxxxxxx), XM tuner and
// KD300 board; Next walks on through the options page (never for an R514) to
// the upgrade selection unless the main firmware has to be loaded first.
TEST_F(SelectHardwareStepTest, NextStoresTheChoicesAndFlagsAnotherMainBuild)
{
    struct Case
    {
        const char* dsp; // "" = leave as shown
        const char* video;
        const char* tuner;
        const char* line;
        // Built from the model, video board and tuner, not from the DSP board. KD600 therefore
        // leaves R514_ZN782M_XM as it was, DAB turns it into R514_ZN782M_DAB, and HX400 turns
        // ZN782M into ZN782.
        const char* build;
        int mismatchLines;
        int configLines; // "hardware config changed", from the upgrade selection
        // 6 is the upgrade selection and 7 the main firmware load. The HX450 case ends at 7
        // although its build name matches, because the changed configuration word alone calls for
        // the load.
        int nextIndex;
    };
    const Case cases[] = {
        {"", "", "", "user selection: DSP=KD300, Video=HX420, Tuner=XM", "R514_ZN782M_XM", 0, 0, 6},
        {"", "", "DAB", "user selection: DSP=KD300, Video=HX420, Tuner=DAB", "R514_ZN782M_DAB", 1,
         0, 7},
        {"KD600", "", "", "user selection: DSP=KD600, Video=HX420, Tuner=XM", "R514_ZN782M_XM", 0,
         0, 6},
        // The same build name, but the HX450 needs another configuration word.
        {"", "HX450", "", "user selection: DSP=KD300, Video=HX450, Tuner=XM", "R514_ZN782M_XM", 0,
         1, 7},
        {"", "HX400", "", "user selection: DSP=KD300, Video=HX400, Tuner=XM", "R514_ZN782_XM", 1, 0,
         7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The page never clears the build change flag, so without a new dialog the DAB case would
        // leave it set for the KD600 case after it, which expects it to be false.
        NewDialog();
        Detect("R514", "R514_ZN782M_XM", 0x10000000, "v1.02c");
        ShowHardwarePage();
        // Drops what was logged while the page was set up, so that the front line checked below is
        // the first one that Next writes.
        ClearLog();
        if (*c.dsp)
            Choose(DspChoice(), c.dsp);
        if (*c.video)
            Choose(VideoChoice(), c.video);
        if (*c.tuner)
            Choose(TunerChoice(), c.tuner);

        PressNext();

        const CBuildInfo& selected = State().m_selected;
        EXPECT_EQ(selected.m_model, "R514");
        EXPECT_EQ(selected.m_build, c.build);
        EXPECT_EQ(selected.GetChoiceName(CHOICE_ROW_DSP), *c.dsp ? c.dsp : "KD300");
        // Must end the test on an empty log, since front() on an empty container is undefined.
        ASSERT_FALSE(Log().empty());
        EXPECT_EQ(Log().front(), c.line) << "the first line Next logs";
        EXPECT_EQ(Logged("required main build does not match detected build"), c.mismatchLines);
        EXPECT_EQ(Logged("hardware config changed"), c.configLines);
        // The sum is taken before the comparison, so one line of either kind means the flag must
        // be set: 0 + 1 for HX450, 1 + 0 for DAB, and 0 + 0 leaves it false.
        EXPECT_EQ(State().m_buildChangeRequired, c.mismatchLines + c.configLines > 0);
        EXPECT_EQ(Index(), c.nextIndex);
    }
}

TEST_F(SelectHardwareStepTest, ALaterVisitShowsTheLastChoicesAndNeverClearsTheBuildChangeFlag)
{
    Detect("R514", "R514_ZN782M_XM", 0x10000000, "v1.02c");
    ShowHardwarePage();
    Choose(DspChoice(), "KD600nz");
    Choose(TunerChoice(), "DAB");
    PressNext();
    ASSERT_TRUE(State().m_buildChangeRequired);
    ASSERT_EQ(Index(), 7) << "upgrade selection skipped for the main load";

    // Back from the main MCU step: the options and upgrade pages do not apply.
    PressPrev();
    ASSERT_EQ(Index(), 4);
    EXPECT_EQ(Selected(DspChoice()), "KD600nz");
    EXPECT_EQ(Selected(VideoChoice()), "HX420");
    EXPECT_EQ(Selected(TunerChoice()), "DAB");

    // The detected hardware again: the flag stays until detection clears it.
    Choose(DspChoice(), "KD300");
    Choose(TunerChoice(), "XM");
    PressNext();
    EXPECT_EQ(State().m_selected.m_build, State().m_detected.m_build);
    EXPECT_TRUE(State().m_buildChangeRequired);
    // The log is not cleared between the two presses of Next, so the count covers both: the first
    // press, with DAB, wrote the line and the second, with XM again, added none.
    EXPECT_EQ(Logged("required main build does not match detected build"), 1);
    // Both presses log a selection line; back() picks the one from the second press.
    EXPECT_EQ(LoggedWith("user selection: DSP=").back(),
              "user selection: DSP=KD300, Video=HX420, Tuner=XM");
}

TEST_F(SelectHardwareStepTest, RecoveryFormOffersTheModelsAndStartsWithR514)
{
    // Set before the page is shown, as this flag selects the recovery form. Detect is not called,
    // because a unit in recovery mode has reported no model or build.
    State().m_recoveryMode = true;
    ShowHardwarePage();

    EXPECT_EQ(Find<wxStaticText>("ID_STATICTEXT1")->GetLabel(),
              "A unit was found in recovery mode.\n\nPlease select the correct model and hardware "
              "components below and then press Next to attempt to recover the unit.");
    EXPECT_TRUE(RowShown("ID_MODEL_TEXT", "ID_MODEL_CHOICE"));
    EXPECT_FALSE(RowShown("ID_DSP_TEXT", "ID_DSP_CHOICE"));
    EXPECT_TRUE(RowShown("ID_VIDEO_TEXT", "ID_VIDEO_CHOICE"));
    EXPECT_TRUE(RowShown("ID_TUNER_TEXT", "ID_TUNER_CHOICE"));
    EXPECT_FALSE(RowShown("ID_AUDIO_TEXT", "ID_AUDIO_CHOICE"));
    EXPECT_EQ(Entries(ModelChoice()), (Texts{"R224", "R514", "R516", "R534", "R544"}));
    // The default is not the first entry, which is R224.
    EXPECT_EQ(Selected(ModelChoice()), "R514");
    EXPECT_EQ(Entries(VideoChoice()), (Texts{"HX400", "HX420", "HX450"}));
    EXPECT_EQ(Entries(TunerChoice()), (Texts{"XM", "DAB"}));
    EXPECT_EQ(State().m_selected.m_model, "R514") << "the page names the model it shows";
}

TEST_F(SelectHardwareStepTest, RecoveryModelChoiceRefillsBoardsAndTunersKeepingWhatIsStillOffered)
{
    struct Case
    {
        const char* video; // chosen under the R514
        const char* tuner;
        const char* model; // then this model
        Texts videos;
        // A board the new model still offers is kept, otherwise the first entry of the new list is
        // taken: HX450 survives the change to R516, while HX400 falls back to HX420.
        const char* videoAfter;
        Texts tuners;
        // The same rule for tuners: XM is not offered for the R516 and becomes "None", while DAB
        // stays. The last case chooses the R514 again and must change nothing.
        const char* tunerAfter;
    };
    const Case cases[] = {
        {"HX450", "XM", "R516", {"HX420", "HX450"}, "HX450", {"None", "DAB"}, "None"},
        {"HX400", "DAB", "R516", {"HX420", "HX450"}, "HX420", {"None", "DAB"}, "DAB"},
        {"HX420", "DAB", "R224", {"HX450"}, "HX450", {"XM", "DAB"}, "DAB"},
        {"HX400", "XM", "R514", {"HX400", "HX420", "HX450"}, "HX400", {"XM", "DAB"}, "XM"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%s %s -> %s", c.video, c.tuner, c.model));
        NewDialog();
        State().m_recoveryMode = true;
        ShowHardwarePage();
        Choose(VideoChoice(), c.video);
        Choose(TunerChoice(), c.tuner);

        // Comes after the board and tuner choices, since it is the refill of lists that already
        // hold a choice that is tested.
        Choose(ModelChoice(), c.model);

        EXPECT_EQ(State().m_selected.m_model, c.model);
        EXPECT_EQ(Entries(VideoChoice()), c.videos);
        EXPECT_EQ(Selected(VideoChoice()), c.videoAfter);
        EXPECT_EQ(Entries(TunerChoice()), c.tuners);
        EXPECT_EQ(Selected(TunerChoice()), c.tunerAfter);
    }
}

TEST_F(SelectHardwareStepTest, RecoveryNextStoresModelBoardAndTunerButNoDspBoard)
{
    State().m_recoveryMode = true;
    ShowHardwarePage();
    Choose(ModelChoice(), "R516");
    Choose(VideoChoice(), "HX450");
    PressNext();

    const CBuildInfo& selected = State().m_selected;
    // The tuner was not chosen by the test: XM, selected under the R514, became "None" when the
    // R516 was chosen, hence the ending NONE.
    EXPECT_EQ(selected.m_build, "R516_ZN782M_NONE");
    // -1 means that no board is selected; the recovery form hides the DSP row, so there is no
    // choice to store.
    EXPECT_EQ(selected.m_dspBoard, -1);
    EXPECT_EQ(LoggedWith("user selection:"),
              (Texts{"user selection: Model=R516, Video=HX450, Tuner=None"}));
    // Nothing to compare with: recovery loads the main firmware anyway.
    EXPECT_EQ(Logged("required main build does not match detected build"), 0);
    EXPECT_FALSE(State().m_buildChangeRequired);
    EXPECT_EQ(Index(), 7) << "no upgrade selection in recovery mode";
}

TEST_F(SelectHardwareStepTest, PreviousLeadsToThePortPageAndStoresNothing)
{
    Detect("R534", "R534_ZN782M_XM", 0, "v1.41");
    ShowHardwarePage();
    // Differs from the detected XM, so a Previous that stored the choices would leave a build name
    // and be noticed below.
    Choose(TunerChoice(), "DAB");

    PressPrev();

    // Going back from 4 passes over detection at 2 and the not-found page at 3.
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(Page()->GetName(), "stand-in 1");
    EXPECT_TRUE(State().m_selected.m_build.empty());
    EXPECT_FALSE(State().m_buildChangeRequired);
    EXPECT_TRUE(LoggedWith("user selection:").empty());
}

// Module files named on the command line ("-mcu file 01010155 -hx450 file"):
// the command line has set the selected word and video board, and none of the
// three selection pages applies or changes them.
TEST_F(SelectHardwareStepTest, ModuleFromFileSkipsTheSelectionPagesAndKeepsTheSelection)
{
    CUpgradeSetup& setup = State();
    setup.m_programFromFile = true;
    setup.m_selected.m_hardwareConfig = 0x01010155;
    setup.m_selected.m_videoBoard = 4;
    setup.m_loadModule[MODULE_MAIN] = true;
    setup.m_loadModule[MODULE_VIDEO_MCU] = true;

    // Called directly because ShowHardwarePage asserts that the wizard stays at 4, whereas here it
    // must run on past 4, 5 and 6.
    m_dialog->ShowStep(4);

    EXPECT_EQ(Index(), 7);
    EXPECT_EQ(setup.m_selected.m_hardwareConfig, 0x01010155u);
    EXPECT_EQ(setup.m_selected.m_videoBoard, 4);
    EXPECT_TRUE(setup.m_loadModule[MODULE_MAIN]);
    EXPECT_TRUE(setup.m_loadModule[MODULE_VIDEO_MCU]);
    EXPECT_FALSE(setup.m_buildChangeRequired);
    EXPECT_TRUE(LoggedWith("user selection:").empty());
}

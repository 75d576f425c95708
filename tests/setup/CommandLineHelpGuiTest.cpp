// The command line as the program meets it at start-up: an argument it does
// not know brings up the options dialog (answered here in place of the user),
// a file it cannot use ends the run without a window.

#include "CUpgradeSetup.h"
#include "CommandLineHelpDialog.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <vector>

bool ToolkitStarted();

namespace
{

// What the user saw of each modal dialog; every dialog is answered with OK.
class DialogRecorder : public wxModalDialogHook
{
public:
    // The hook sits in the toolkit's global list while the recorder lives, so the destructor has
    // to take it out again before the memory goes.
    DialogRecorder() { Register(); }
    ~DialogRecorder() override { Unregister(); }

    struct Seen
    {
        wxString title;
        bool hasParent = false;
        std::vector<wxString> texts; // static texts in creation order
        std::vector<int> buttons;    // button ids
        int gridColumns = 0;
        // Stays -1 when the dialog holds no flex grid, which keeps a missing grid apart from the
        // gap of 0 the test expects.
        int gridGap = -1;
    };
    std::vector<Seen> m_seen;

protected:
    // The toolkit calls this as a dialog is about to go modal. What the test needs is copied into
    // Seen, because the dialog may be gone by the time the test looks.
    int Enter(wxDialog* dialog) override
    {
        Seen seen;
        seen.title = dialog->GetTitle();
        seen.hasParent = dialog->GetParent() != nullptr;
        // Direct children only: a text or button inside a nested panel would not be recorded.
        for (wxWindow* child : dialog->GetChildren())
        {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
            {
                // Where the description wraps depends on the screen and the font.
                wxString label = text->GetLabel();
                label.Replace("\n", " ");
                seen.texts.push_back(label);
            }
            else if (auto* button = dynamic_cast<wxButton*>(child))
                seen.buttons.push_back(button->GetId());
        }
        // The dialog must have a sizer. An item that holds a window has no sizer of its own; its
        // null pointer passes through the cast as null and is skipped.
        for (wxSizerItem* item : dialog->GetSizer()->GetChildren())
        {
            if (auto* grid = dynamic_cast<wxFlexGridSizer*>(item->GetSizer()))
            {
                seen.gridColumns = grid->GetCols();
                seen.gridGap = grid->GetHGap() + grid->GetVGap();
            }
        }
        m_seen.push_back(seen);
        // Any value but wxID_NONE keeps the dialog from being shown and becomes the result of its
        // ShowModal, so the test does not block.
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Puts the program name in front, since the parser expects it at index 0: {"-fast", "-h"} arrives
// as argc 3.
bool Parse(CUpgradeSetup& setup, const std::vector<const wxChar*>& args)
{
    std::vector<const wxChar*> argv{wxS("rxx4-loader")};
    argv.insert(argv.end(), args.begin(), args.end());
    return setup.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

class CommandLineHelpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!ToolkitStarted())
            GTEST_SKIP() << "no display";
    }
    // The run's log lines, kept from the toolkit's own log, which would show
    // them in a box at the end.
    rxx4test::LogCapture m_log;
};

TEST_F(CommandLineHelpTest, UnknownArgumentShowsEveryOptionAndEndsTheRun)
{
    DialogRecorder recorder;
    CUpgradeSetup setup;
    EXPECT_FALSE(Parse(setup, {wxS("-fast"), wxS("-h")}));

    ASSERT_EQ(recorder.m_seen.size(), 1u);
    const DialogRecorder::Seen& help = recorder.m_seen[0];
    EXPECT_EQ(help.title, "Command Line Options");
    EXPECT_FALSE(help.hasParent);
    EXPECT_EQ(help.buttons, std::vector<int>{wxID_OK});
    EXPECT_EQ(help.gridColumns, 2);
    EXPECT_EQ(help.gridGap, 0);
    // The heading comes first, then option and description in turn. The comparison covers wording
    // and order, so a new option in the dialog needs its pair here at the same place.
    const std::vector<wxString> expected{
        "The valid command line options are as follows:",
        "-h",
        "Show this help screen.",
        "-auto",
        "Attempt to perform steps automatically.",
        "-model <model>",
        "Force specific model bypassing auto detect.",
        "-com <port>",
        "Specify COM port to use.",
        "-mcu <file> [video config]",
        "Program MCU from file.",
        "-dsp <master file> [slave file]",
        "Program DSP board from file(s). <master file> can be \"NULL\" to only program slave DSP.",
        "-hx400 <file>",
        "Program HX400 from file.",
        "-hx450 <file>",
        "Program HX450 from file.",
        "-log-settings",
        "Perform additional logging when transferring user settings.",
        "-fast",
        "Skip save/restore of user settings and automatically exit after program from file.",
        "-trace <file>",
        "Write every byte sent and received to <file>.",
        "-restore-settings <file>",
        "Write the user settings saved in <file> to the unit instead of loading firmware.",
        "-record <file>",
        "Append the record of the unit's job to <file> instead of the service record in the "
        "user's data folder.",
    };
    EXPECT_EQ(help.texts, expected);
}

TEST_F(CommandLineHelpTest, UnusableFileEndsTheRunWithoutAWindow)
{
    DialogRecorder recorder;
    CUpgradeSetup setup;
    EXPECT_FALSE(Parse(setup, {wxS("-mcu"), wxS("/nonexistent/main.s2")}));
    // NULL stands for no master file, and with no slave after it there is nothing to program.
    EXPECT_FALSE(Parse(setup, {wxS("-dsp"), wxS("NULL")}));
    EXPECT_TRUE(recorder.m_seen.empty());
    // m_log lives for the whole test, so the lines of both runs stand in one list: first the
    // command line, then the reason it was refused.
    EXPECT_EQ(m_log.Lines(), (std::vector<wxString>{
                                 "command line: rxx4-loader -mcu /nonexistent/main.s2",
                                 "module file for -mcu refused: /nonexistent/main.s2 no such "
                                 "file or directory",
                                 "command line: rxx4-loader -dsp NULL",
                                 "module files for -dsp refused: no DSP image in them",
                             }));
}

TEST_F(CommandLineHelpTest, KnownOptionsLetTheRunGoOn)
{
    DialogRecorder recorder;
    CUpgradeSetup setup;
    EXPECT_TRUE(Parse(setup, {wxS("-auto"), wxS("-model"), wxS("r224")}));
    // The same setup takes a second command line of just the program name; the model forced by the
    // first must survive it for the last check.
    EXPECT_TRUE(Parse(setup, {}));
    EXPECT_TRUE(recorder.m_seen.empty());
    EXPECT_EQ(setup.m_forcedModel, "R224");
}

} // namespace

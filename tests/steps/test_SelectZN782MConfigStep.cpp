// The video board options page (index 5) on a real wizard dialog: when it
// applies, how the configuration word is normalised when it does not, what
// the mezzanine lists show for a word and the word Next writes back.

#include "SelectPagesFixture.h"

#include "CSelectZN782MConfigStep.h"

#include <wx/choice.h>
#include <wx/stattext.h>

namespace
{
class SelectZN782MConfigStepTest : public SelectPagesTest
{
protected:
    // The selected build as the hardware page leaves it: word first (it tells
    // the ZN782M variant), then model and build name. An empty build leaves
    // the video board unset.
    void Select(const wxString& model, const wxString& build, uint32_t word)
    {
        CBuildInfo& selected = State().m_selected;
        selected.m_hardwareConfig = word;
        ASSERT_TRUE(selected.SetModel(model));
        if (!build.empty())
        {
            ASSERT_TRUE(selected.SetBuild(build)) << build;
        }
    }
    CSelectZN782MConfigStep* Step() const
    {
        return dynamic_cast<CSelectZN782MConfigStep*>(m_dialog->GetStep());
    }
    // The page's windows of a class, in creation order, with their names checked.
    template <typename T> std::vector<T*> Children(const wxString& name) const
    {
        std::vector<T*> found;
        for (wxWindow* child : Page()->GetChildren())
        {
            if (T* typed = dynamic_cast<T*>(child))
            {
                EXPECT_EQ(child->GetName(), name);
                found.push_back(typed);
            }
        }
        return found;
    }
};

using Texts = std::vector<wxString>;
} // namespace

TEST_F(SelectZN782MConfigStepTest, AppliesToAnHX450OutsideR514AndR516AndNormalisesTheWordOtherwise)
{
    struct Case
    {
        const char* model;
        const char* build;
        uint32_t word;
        bool fromFile;
        bool shown;
        uint32_t wordAfter;
    };
    const Case cases[] = {
        // An HX420 keeps only bits 0 to 7 and its mark, bit 28.
        {"R514", "R514_ZN782M_XM", 0x110101AB, false, false, 0x100000AB},
        {"R516", "R516_ZN782M_DAB", 0x1F0101AB, false, false, 0x100000AB},
        // Any other board on an R514 or R516 keeps only bits 0 to 7.
        {"R514", "R514_ZN782M_XM", 0x010101AB, false, false, 0x000000AB},
        {"R516", "R516_ZN782M_NONE", 0xFF0000FF, false, false, 0x000000FF},
        {"R514", "R514_ZN782_DAB", 0x00000100, false, false, 0x00000000},
        // The HX450 of the other models: the page asks, the word waits for Next.
        {"R534", "R534_ZN782M_XM", 0x010101AB, false, true, 0x010101AB},
        {"R224", "R224_ZN782M_DAB", 0x00000000, false, true, 0x00000000},
        {"R544", "R544_ZN782M_XM", 0x20000000, false, true, 0x20000000},
        // Module files: the word is the command line's, never touched.
        {"R544", "R544_ZN782M_XM", 0x010101AB, true, false, 0x010101AB},
        {"R514", "R514_ZN782M_XM", 0x110101AB, true, false, 0x110101AB},
        // No video board known: nothing to ask, nothing to change.
        {"R534", "", 0x01000000, false, false, 0x01000000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%s %s %08X file %d", c.model, c.build, c.word, c.fromFile));
        NewDialog();
        State().m_programFromFile = c.fromFile;
        Select(c.model, c.build, c.word);

        m_dialog->ShowStep(5);

        EXPECT_EQ(Index() == 5, c.shown) << "index " << Index();
        EXPECT_EQ(State().m_selected.m_hardwareConfig, c.wordAfter);
    }
}

TEST_F(SelectZN782MConfigStepTest, PageOffersBothMezzanineOptions)
{
    Select("R534", "R534_ZN782M_XM", 0);
    m_dialog->ShowStep(5);
    ASSERT_EQ(Index(), 5);

    EXPECT_EQ(Page()->GetName(), "panel");
    EXPECT_TRUE(Page()->IsShown());
    std::vector<wxStaticText*> texts = Children<wxStaticText>("staticText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->GetLabel(),
              "Please make sure the correct hardware options for the HX450 are selected below and "
              "then press Next to continue.\n\nIf you are only performing a software update, the "
              "correct values should already be selected by default.");
    EXPECT_EQ(texts[1]->GetLabel(), "Mezzanine 1");
    EXPECT_EQ(texts[2]->GetLabel(), "Mezzanine 2");
    std::vector<wxChoice*> choices = Children<wxChoice>("choice");
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0], Step()->m_mezzanine1);
    EXPECT_EQ(choices[1], Step()->m_mezzanine2);
    EXPECT_EQ(Entries(choices[0]), (Texts{"None", "HX450X"}));
    EXPECT_EQ(Entries(choices[1]), (Texts{"None", "JT600"}));
}

TEST_F(SelectZN782MConfigStepTest, ShowsTheWordsOptionsAndNextWritesTheChosenOnesBack)
{
    struct Case
    {
        const char* model;
        const char* build;
        uint32_t word;
        const char* shown1;
        const char* shown2;
        const char* pick1; // "" = leave as shown
        const char* pick2;
        uint32_t wordAfter;
        const char* logText;
    };
    const Case cases[] = {
        {"R534", "R534_ZN782M_XM", 0x000000AB, "None", "None", "", "", 0x000001AB, "HX450AV"},
        {"R534", "R534_ZN782M_DAB", 0x01000000, "HX450X", "None", "", "", 0x01000100,
         "HX450AV,HX450X"},
        // A JT600 option on the unit is shown and kept.
        {"R224", "R224_ZN782M_XM", 0x01010100, "HX450X", "JT600", "", "", 0x01010100,
         "HX450AV,HX450X,JT600"},
        {"R544", "R544_ZN782M_XM", 0x00010000, "None", "JT600", "", "", 0x00010100,
         "HX450AV,JT600"},
        // Values the page does not know show as "None" and are dropped.
        {"R544", "R544_ZN782M_DAB", 0x02020000, "None", "None", "", "", 0x00000100, "HX450AV"},
        {"R534", "R534_ZN782M_XM", 0x000000AB, "None", "None", "HX450X", "JT600", 0x010101AB,
         "HX450AV,HX450X,JT600"},
        {"R224", "R224_ZN782M_DAB", 0x01010100, "HX450X", "JT600", "None", "None", 0x00000100,
         "HX450AV"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%s %08X", c.model, c.word));
        NewDialog();
        Select(c.model, c.build, c.word);
        m_dialog->ShowStep(5);
        ASSERT_EQ(Index(), 5);
        EXPECT_EQ(Selected(Step()->m_mezzanine1), c.shown1);
        EXPECT_EQ(Selected(Step()->m_mezzanine2), c.shown2);
        if (*c.pick1)
            Choose(Step()->m_mezzanine1, c.pick1);
        if (*c.pick2)
            Choose(Step()->m_mezzanine2, c.pick2);
        ClearLog();

        PressNext();

        EXPECT_EQ(State().m_selected.m_hardwareConfig, c.wordAfter)
            << std::hex << State().m_selected.m_hardwareConfig;
        ASSERT_FALSE(Log().empty());
        EXPECT_EQ(Log().front(), wxString("user selection: Video Config = ") + c.logText);
    }
}

// Hardware page, options page, and back: the road of an R534 with its HX450.
TEST_F(SelectZN782MConfigStepTest, FollowsTheHardwarePageAndPreviousReturnsToIt)
{
    CBuildInfo& detected = State().m_detected;
    ASSERT_TRUE(detected.SetModel("R534"));
    ASSERT_TRUE(detected.SetBuild("R534_ZN782M_XM"));
    ASSERT_TRUE(detected.SetDspBoardFromVersion());
    m_dialog->ShowStep(4);
    ASSERT_EQ(Index(), 4);

    PressNext();
    ASSERT_EQ(Index(), 5);
    EXPECT_EQ(Page()->GetName(), "panel");

    PressPrev();
    EXPECT_EQ(Index(), 4);
    EXPECT_TRUE(Find<wxChoice>("ID_VIDEO_CHOICE") != nullptr);
}

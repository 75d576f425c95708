/*
 * Fills a real choice control from a CBuildInfo and checks the entries offered, the index stored
 * with each, and the entry left selected. The model has to be set before the fill, because it
 * decides which video boards are listed. Filling the same control again also shows which selection
 * survives a change of model. The fixture builds the frame and control for a test and skips it
 * when the toolkit did not start.
 */
#include "CBuildInfo.h"
#include "NameTables.h"

#include <gtest/gtest.h>
#include <vector>
#include <wx/choice.h>
#include <wx/frame.h>

bool ToolkitStarted();

namespace
{

class FillChoiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!ToolkitStarted())
            GTEST_SKIP() << "no display";
        m_frame = new wxFrame(nullptr, wxID_ANY, wxT("FillChoiceTest"));
        m_choice = new wxChoice(m_frame, wxID_ANY);
    }
    void TearDown() override
    {
        // TearDown runs even after a skip in SetUp, when no frame was made. Destroying the frame
        // also removes its child, the choice.
        if (m_frame != nullptr)
            m_frame->Destroy();
    }

    std::vector<wxString> Names() const
    {
        std::vector<wxString> names;
        for (unsigned n = 0; n < m_choice->GetCount(); ++n)
            names.push_back(m_choice->GetString(n));
        return names;
    }
    std::vector<int> Indexes() const
    {
        std::vector<int> indexes;
        // The index stored with an entry is not its position: for R516, position 0 carries 3.
        for (unsigned n = 0; n < m_choice->GetCount(); ++n)
            indexes.push_back(CBuildInfo::GetChoiceClientIndex(m_choice, static_cast<int>(n)));
        return indexes;
    }

    wxFrame* m_frame = nullptr;
    wxChoice* m_choice = nullptr;
};

TEST_F(FillChoiceTest, R516VideoBoardsAreHX420AndHX450WithTheirIndexes)
{
    CBuildInfo info;
    ASSERT_TRUE(info.SetModel(wxT("R516")));
    info.FillChoice(m_choice, CHOICE_ROW_VIDEO);
    EXPECT_EQ((std::vector<wxString>{wxT("HX420"), wxT("HX450")}), Names());
    EXPECT_EQ((std::vector<int>{3, 4}), Indexes());
    EXPECT_EQ(0, m_choice->GetSelection());
}

TEST_F(FillChoiceTest, EachModelsVideoBoardsAndTheBuildsOwnSelection)
{
    const struct
    {
        const wxChar* model;
        std::vector<int> video;
        int own;
        int selected;
    } cases[] = {
        {wxT("R224"), {4}, 4, 0},  {wxT("R514"), {2, 3, 4}, 4, 2}, {wxT("R516"), {3, 4}, 3, 0},
        {wxT("R534"), {4}, -1, 0}, {wxT("R544"), {4}, 4, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(wxString(c.model).utf8_str().data());
        CBuildInfo info;
        ASSERT_TRUE(info.SetModel(c.model));
        // The build's own board wins over the entry left by the previous round: HX450 is still
        // selected when R516 comes up, yet its own board 3 gives position 0.
        info.m_videoBoard = c.own;
        info.FillChoice(m_choice, CHOICE_ROW_VIDEO);
        EXPECT_EQ(c.video, Indexes());
        EXPECT_EQ(c.selected, m_choice->GetSelection());
    }
}

TEST_F(FillChoiceTest, RefillKeepsTheUsersEntryWhileStillOffered)
{
    // Recovery mode: the user picks a video board, then changes the model.
    CBuildInfo info;
    ASSERT_TRUE(info.SetModel(wxT("R514")));
    info.FillChoice(m_choice, CHOICE_ROW_VIDEO);
    ASSERT_EQ(3u, m_choice->GetCount());
    m_choice->SetSelection(1); // HX420

    ASSERT_TRUE(info.SetModel(wxT("R516")));
    info.FillChoice(m_choice, CHOICE_ROW_VIDEO);
    // HX420 moves from position 1 to position 0 here, so the entry is kept by what it is, not by
    // where it stood.
    EXPECT_EQ(wxString(wxT("HX420")), m_choice->GetStringSelection());

    ASSERT_TRUE(info.SetModel(wxT("R224")));
    info.FillChoice(m_choice, CHOICE_ROW_VIDEO);
    EXPECT_EQ(wxString(wxT("HX450")), m_choice->GetStringSelection());
    EXPECT_EQ(-1, CBuildInfo::GetChoiceClientIndex(m_choice, wxNOT_FOUND));
    EXPECT_EQ(-1, CBuildInfo::GetChoiceClientIndex(m_choice, 1));
}

TEST_F(FillChoiceTest, ModelRowListsAllModels)
{
    CBuildInfo info;
    ASSERT_TRUE(info.SetModel(wxT("r514")));
    info.FillChoice(m_choice, CHOICE_ROW_MODEL);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Indexes());
    EXPECT_EQ(wxString(wxT("R514")), m_choice->GetStringSelection());
}

} // namespace

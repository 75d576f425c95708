/*
 * Pins down how a CBuildInfo is put together, described and offered for choosing, along with the
 * table lookup FindName. A model has to be set before a video board, tuner or DSP board is
 * accepted, since what is allowed depends on the model. SetVideoAndTuner goes from table indexes
 * to a build name, SetBuild goes from a name and the hardware configuration word back to the
 * indexes, and both must leave the build as it was when they refuse. Most cases sit in tables
 * whose rows start from a fresh CBuildInfo, so one row cannot influence the next.
 */
#include "CBuildInfo.h"
#include "NameTables.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

std::string Utf8(const wxString& s)
{
    // The buffer from utf8_str() is a temporary, so the text is copied into the returned string
    // before that buffer goes away.
    return std::string(s.utf8_str().data());
}

// The fields a failed Set operation must leave alone.
void ExpectSameBuild(const CBuildInfo& before, const CBuildInfo& after)
{
    // EXPECT rather than ASSERT: one failed comparison does not hide the others, and the report
    // lists each field that changed. The configuration word and the version texts are not compared
    // here.
    EXPECT_EQ(before.m_model, after.m_model);
    EXPECT_EQ(before.m_build, after.m_build);
    EXPECT_EQ(before.m_modelIndex, after.m_modelIndex);
    EXPECT_EQ(before.m_videoBoard, after.m_videoBoard);
    EXPECT_EQ(before.m_tuner, after.m_tuner);
    EXPECT_EQ(before.m_dspBoard, after.m_dspBoard);
}

TEST(NameTablesTest, FindNameIgnoresCaseAndReportsAbsence)
{
    // The result is a position in the table: R224, R514, R516 come first, so "r516" gives 2.
    EXPECT_EQ(2, FindName(wxT("r516"), ModelNames, MODEL_COUNT));
    EXPECT_EQ(3, FindName(wxT("KD600NZ"), DspBoardNames, DSP_BOARD_COUNT));
    // The two ZN782M variants share a name: the first one is found.
    EXPECT_EQ(3, FindName(wxT("zn782m"), BoardNames, BOARD_COUNT));
    // A name must match as a whole. "R5" starts several model names but equals none, and an empty
    // text matches nothing either.
    EXPECT_EQ(-1, FindName(wxT("R5"), ModelNames, MODEL_COUNT));
    EXPECT_EQ(-1, FindName(wxT(""), TunerNames, TUNER_COUNT));
    // R224 is entry 0, so only the count of 0 can make this search fail. The null table below must
    // give -1 even with a non-zero count.
    EXPECT_EQ(-1, FindName(wxT("R224"), ModelNames, 0));
    EXPECT_EQ(-1, FindName(wxT("R224"), nullptr, MODEL_COUNT));
}

TEST(CBuildInfoTest, ClearEmptiesEverything)
{
    CBuildInfo info;
    EXPECT_TRUE(info.m_model.empty());
    EXPECT_EQ(-1, info.m_modelIndex);
    // Give the fields values other than their empty ones first, or a Clear that does nothing would
    // pass. The model comes first because the two calls below are refused without one.
    ASSERT_TRUE(info.SetModel(wxT("R514")));
    ASSERT_TRUE(info.SetVideoAndTuner(2, 1));
    ASSERT_TRUE(info.SetDspBoard(1));
    info.m_mainVersion = info.m_lcdVersion = info.m_dspVersion = info.m_videoVersion = wxT("v1.00");
    info.m_videoMcuVersion = info.m_videoVxpVersion = info.m_uartVersion = wxT("v1.00");
    info.m_hardwareConfig = 0x10000100;

    info.Clear();
    for (const wxString* s : {&info.m_model, &info.m_build, &info.m_mainVersion, &info.m_lcdVersion,
                              &info.m_dspVersion, &info.m_videoVersion, &info.m_videoMcuVersion,
                              &info.m_videoVxpVersion, &info.m_uartVersion})
        EXPECT_TRUE(s->empty());
    EXPECT_EQ(0u, info.m_hardwareConfig);
    // Index 0 is a real entry in these tables (R224 is model 0), so an unset index is -1, while
    // the configuration word goes back to 0.
    EXPECT_EQ(-1, info.m_dspBoard);
    EXPECT_EQ(-1, info.m_videoBoard);
    EXPECT_EQ(-1, info.m_tuner);
    EXPECT_EQ(-1, info.m_modelIndex);
}

TEST(CBuildInfoTest, SetModelKeepsNameAsPassed)
{
    // The name must match a whole table entry apart from letter case: a prefix ("R51"), a trailing
    // space and a pattern-like "rxx4" are refused.
    const struct
    {
        const wxChar* name;
        bool ok;
        int index;
    } cases[] = {
        {wxT("R514"), true, 1},   {wxT("r544"), true, 4},  {wxT("R999"), false, -1},
        {wxT(""), false, -1},     {wxT("R51"), false, -1}, {wxT("R514 "), false, -1},
        {wxT("rxx4"), false, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(c.name));
        CBuildInfo info;
        // Start from a valid model, index 0, so that a refused name can be seen to leave both the
        // text and the index of the earlier one in place.
        ASSERT_TRUE(info.SetModel(wxT("R224")));
        EXPECT_EQ(c.ok, info.SetModel(c.name));
        // The text is stored in the caller's letter case: "r544" stays "r544" although it is found
        // as entry 4.
        EXPECT_EQ(c.ok ? wxString(c.name) : wxString(wxT("R224")), info.m_model);
        EXPECT_EQ(c.ok ? c.index : 0, info.m_modelIndex);
    }
}

TEST(CBuildInfoTest, SetVideoAndTunerFollowsModelOptions)
{
    // Video boards by index: 2 is HX400, 3 HX420, 4 HX450, 5 HX600; tuners: 0 none, 1 XM, 2 DAB.
    // Boards 3 and 4 give the same build name, so m_videoBoard is needed to tell them apart. Index
    // 36 is 32 above the allowed 4: a bit test whose shift count wraps at 32 would take it for 4,
    // so the range has to be checked first.
    const struct
    {
        const wxChar* model;
        int video;
        int tuner;
        const wxChar* build; // nullptr: refused
    } cases[] = {
        {wxT("R514"), 2, 1, wxT("R514_ZN782_XM")},
        {wxT("r514"), 3, 2, wxT("R514_ZN782M_DAB")}, // build names are upper case
        {wxT("R514"), 4, 1, wxT("R514_ZN782M_XM")},
        {wxT("R516"), 3, 0, wxT("R516_ZN782M_NONE")},
        {wxT("R224"), 4, 2, wxT("R224_ZN782M_DAB")},
        {wxT("R516"), 4, 1, nullptr}, // the R516 has no XM tuner
        {wxT("R514"), 4, 0, nullptr}, // nor does the R514 come without one
        {wxT("R224"), 2, 1, nullptr}, // HX400 only on the R514
        {wxT("R534"), 5, 1, nullptr}, // HX600 on no model
        {wxT("R544"), 0, 1, nullptr},
        {wxT("R544"), -1, 1, nullptr},
        {wxT("R544"), 6, 1, nullptr},
        {wxT("R544"), 4, -1, nullptr},
        {wxT("R544"), 4, 3, nullptr},
        {wxT("R544"), 36, 1, nullptr},
        {nullptr, 4, 1, nullptr}, // no model yet
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.model ? Utf8(c.model) : "-") << " " << c.video << " " << c.tuner);
        CBuildInfo info;
        // The row without a model skips SetModel, which leaves the model index at -1 for the call
        // under test.
        if (c.model != nullptr)
        {
            ASSERT_TRUE(info.SetModel(c.model));
        }
        // Copied after SetModel, so that a difference found later can only come from
        // SetVideoAndTuner.
        const CBuildInfo before = info;
        EXPECT_EQ(c.build != nullptr, info.SetVideoAndTuner(c.video, c.tuner));
        if (c.build == nullptr)
        {
            ExpectSameBuild(before, info);
            continue;
        }
        // The name joins the upper-case model, the board name and the upper-case tuner name with
        // underscores: r514, 3, 2 becomes R514_ZN782M_DAB.
        EXPECT_EQ(wxString(c.build), info.m_build);
        EXPECT_EQ(c.video, info.m_videoBoard);
        EXPECT_EQ(c.tuner, info.m_tuner);
    }
}

TEST(CBuildInfoTest, SetBuildReadsBoardTunerAndConfigurationWord)
{
    // The word only settles which of the two ZN782M boards is meant: 0x1FFFFFFF has top digit 1
    // and gives board 3, 0xF0000000 has top digit F and gives board 4. ZN782 is board 2 even with
    // 0x10000000. The choice is made before the model is asked: R224_ZN782M_DAB with 0x10000000
    // means an HX420, which the R224 does not allow, so it is refused. The video and tuner columns
    // are not read in refused rows.
    const struct
    {
        const wxChar* model;
        uint32_t config;
        const wxChar* build;
        bool ok;
        int video;
        int tuner;
        const wxChar* expectedBuild;
    } cases[] = {
        // The top hexadecimal digit 1 marks the HX420; any other the HX450.
        {wxT("R514"), 0x10000000, wxT("R514_ZN782M_XM"), true, 3, 1, wxT("R514_ZN782M_XM")},
        {wxT("R514"), 0x1FFFFFFF, wxT("R514_ZN782M_XM"), true, 3, 1, wxT("R514_ZN782M_XM")},
        {wxT("R514"), 0x00000100, wxT("R514_ZN782M_XM"), true, 4, 1, wxT("R514_ZN782M_XM")},
        {wxT("R514"), 0x01000100, wxT("R514_ZN782M_XM"), true, 4, 1, wxT("R514_ZN782M_XM")},
        {wxT("R514"), 0x20000000, wxT("R514_ZN782M_XM"), true, 4, 1, wxT("R514_ZN782M_XM")},
        {wxT("R514"), 0xF0000000, wxT("R514_ZN782M_DAB"), true, 4, 2, wxT("R514_ZN782M_DAB")},
        {wxT("R514"), 0x10000000, wxT("R514_ZN782_DAB"), true, 2, 2, wxT("R514_ZN782_DAB")},
        {wxT("R514"), 0, wxT("r514_zn782m_xm"), true, 4, 1, wxT("R514_ZN782M_XM")},
        {wxT("R516"), 0x10000000, wxT("R516_ZN782M_NONE"), true, 3, 0, wxT("R516_ZN782M_NONE")},
        // The model part is not looked at: the build keeps the model that is set.
        {wxT("R514"), 0, wxT("R224_ZN782_XM"), true, 2, 1, wxT("R514_ZN782_XM")},
        // Board is the first part after the model, tuner the last.
        {wxT("R514"), 0, wxT("R514_ZN782_X_DAB"), true, 2, 2, wxT("R514_ZN782_DAB")},
        // Refused: a tuner or board the model does not allow, unknown parts, no "_".
        {wxT("R516"), 0, wxT("R516_ZN782M_XM"), false, 0, 0, nullptr},
        {wxT("R516"), 0x10000000, wxT("R516_ZN782M_XM"), false, 0, 0, nullptr},
        {wxT("R224"), 0x10000000, wxT("R224_ZN782M_DAB"), false, 0, 0, nullptr},
        {wxT("R514"), 0, wxT("R514_VXP_XM"), false, 0, 0, nullptr},
        {wxT("R514"), 0, wxT("R514"), false, 0, 0, nullptr},
        {wxT("R514"), 0, wxT(""), false, 0, 0, nullptr},
        {wxT("R514"), 0, wxT("R514_ZN782M"), false, 0, 0, nullptr},
        {wxT("R514"), 0, wxT("R514_ZN783_XM"), false, 0, 0, nullptr},
        {wxT("R514"), 0, wxT("R514__XM"), false, 0, 0, nullptr},
        {nullptr, 0, wxT("R514_ZN782_XM"), false, 0, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.model ? Utf8(c.model) : "-") << " " << std::hex
                                        << c.config << " " << Utf8(c.build));
        CBuildInfo info;
        if (c.model != nullptr)
        {
            ASSERT_TRUE(info.SetModel(c.model));
        }
        // Must be set before SetBuild, which reads the word to choose between the boards that
        // share a name.
        info.m_hardwareConfig = c.config;
        const CBuildInfo before = info;
        EXPECT_EQ(c.ok, info.SetBuild(c.build));
        if (!c.ok)
        {
            ExpectSameBuild(before, info);
            continue;
        }
        EXPECT_EQ(c.video, info.m_videoBoard);
        EXPECT_EQ(c.tuner, info.m_tuner);
        // The stored name is put together again from the model and the recognised parts, not
        // copied from the argument: R514_ZN782_X_DAB is kept as R514_ZN782_DAB.
        EXPECT_EQ(wxString(c.expectedBuild), info.m_build);
    }
}

TEST(CBuildInfoTest, SetBuildFailureKeepsAnEarlierBuild)
{
    CBuildInfo info;
    ASSERT_TRUE(info.SetModel(wxT("R516")));
    ASSERT_TRUE(info.SetBuild(wxT("R516_ZN782M_DAB")));
    const CBuildInfo before = info;
    // The name is well formed and its board is allowed, but the R516 has no XM tuner. The refusal
    // must keep the earlier DAB build whole, not just its name.
    EXPECT_FALSE(info.SetBuild(wxT("R516_ZN782M_XM")));
    ExpectSameBuild(before, info);
}

TEST(CBuildInfoTest, SetDspBoardAcceptsTheFourBoardsOfAKnownModel)
{
    CBuildInfo info;
    EXPECT_FALSE(info.SetDspBoard(0)); // no model yet
    ASSERT_TRUE(info.SetModel(wxT("R534")));
    for (int i = 0; i < DSP_BOARD_COUNT; ++i)
    {
        EXPECT_TRUE(info.SetDspBoard(i));
        EXPECT_EQ(i, info.m_dspBoard);
    }
    // The loop above ended with board 3, which must survive each refusal. 4 is the first index
    // past the table; 32 and -32 would act like 0 in a bit test whose shift count wraps at 32, so
    // they show that the range is checked.
    for (int bad : {-1, 4, 31, 32, -32})
    {
        EXPECT_FALSE(info.SetDspBoard(bad)) << bad;
        EXPECT_EQ(3, info.m_dspBoard);
    }
}

TEST(CBuildInfoTest, SetDspBoardFromVersionReadsTheLowerCaseLetter)
{
    // The letter straight after the version number picks the board: c is 0, e is 1, d is 3, and b
    // or no letter is 2. The leading V may be in either case, the board letter may not: "V1.05d"
    // gives 3 but "V1.05D" gives 2. Text that does not fit the version pattern, such as "v1.2c"
    // with its single digit after the point, also falls back to 2 instead of failing.
    const struct
    {
        const wxChar* version;
        int board;
    } cases[] = {
        {wxT("v1.02c"), 0},
        {wxT("v1.02e"), 1},
        {wxT("v1.05d"), 3},
        {wxT("V1.05d"), 3},
        {wxT("v1.05b"), 2},
        {wxT("v1.05"), 2},
        {wxT("V1.05D"), 2},
        {wxT("v1.02C"), 2},
        {wxT("v1.02E"), 2},
        {wxT("v1.05c beta 2"), 0},
        {wxT("v1.05 beta 2"), 2},
        {wxT("unknown"), 2},
        {wxT(""), 2},
        {wxT("x1.02c"), 2},
        {wxT("v0.02c"), 2},
        {wxT("v1.2c"), 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(c.version));
        CBuildInfo info;
        ASSERT_TRUE(info.SetModel(wxT("R514")));
        info.m_dspVersion = c.version;
        EXPECT_TRUE(info.SetDspBoardFromVersion());
        EXPECT_EQ(c.board, info.m_dspBoard);
    }
    // The version text would give board 0, so the missing model alone causes the refusal, and the
    // board must stay unset.
    CBuildInfo noModel;
    noModel.m_dspVersion = wxT("v1.02c");
    EXPECT_FALSE(noModel.SetDspBoardFromVersion());
    EXPECT_EQ(-1, noModel.m_dspBoard);
}

TEST(CBuildInfoTest, ParseHardwareConfigNeedsEightHexDigits)
{
    // Exactly eight hexadecimal digits are accepted. Several refused texts are eight characters
    // long too, with a sign, a space or "0x" that the C number functions would let through, so
    // checking the length is not enough.
    const struct
    {
        const wxChar* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {wxT("10000100"), true, 0x10000100}, {wxT("00000000"), true, 0},
        {wxT("ffffffff"), true, 0xFFFFFFFF}, {wxT("AbCdEf01"), true, 0xABCDEF01},
        {wxT("123456"), false, 0},           {wxT("1234567"), false, 0},
        {wxT("123456789"), false, 0},        {wxT(""), false, 0},
        {wxT("1234567G"), false, 0},         {wxT("0x123456"), false, 0},
        {wxT(" 1234567"), false, 0},         {wxT("1234567 "), false, 0},
        {wxT("-0000001"), false, 0},         {wxT("+1234567"), false, 0},
        {wxT("1234\n567"), false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(c.text));
        CBuildInfo info;
        // A non-zero start shows that a refused text sets the word to 0. This differs from the Set
        // methods, which keep the old value when they fail.
        info.m_hardwareConfig = 0x12345678;
        EXPECT_EQ(c.ok, info.ParseHardwareConfig(c.text));
        EXPECT_EQ(c.value, info.m_hardwareConfig);
    }
}

TEST(CBuildInfoTest, GetChoiceNameNamesEachRowOrUnknown)
{
    CBuildInfo info;
    // Runs from one below the first row to one past the last: an unset index and a row that does
    // not exist must both give "unknown".
    for (int row = -1; row <= CHOICE_ROW_COUNT; ++row)
        EXPECT_EQ(wxString(wxT("unknown")), info.GetChoiceName(row)) << row;

    ASSERT_TRUE(info.SetModel(wxT("r516")));
    ASSERT_TRUE(info.SetVideoAndTuner(3, 2));
    ASSERT_TRUE(info.SetDspBoard(3));
    EXPECT_EQ(wxString(wxT("KD600nz")), info.GetChoiceName(CHOICE_ROW_DSP));
    EXPECT_EQ(wxString(wxT("HX420")), info.GetChoiceName(CHOICE_ROW_VIDEO));
    EXPECT_EQ(wxString(wxT("DAB")), info.GetChoiceName(CHOICE_ROW_TUNER));
    EXPECT_EQ(wxString(wxT("R516")), info.GetChoiceName(CHOICE_ROW_MODEL)); // the table's text
    EXPECT_EQ(wxString(wxT("unknown")), info.GetChoiceName(CHOICE_ROW_COUNT));

    // Written to the field directly. BOARD_COUNT is one past the last board, so the index has to
    // be checked before the name table is read.
    info.m_videoBoard = BOARD_COUNT; // out of range
    EXPECT_EQ(wxString(wxT("unknown")), info.GetChoiceName(CHOICE_ROW_VIDEO));
}

TEST(CBuildInfoTest, GetModuleNameByKind)
{
    // The video MCU is called "Video MCU" only with board 5, where "Video VXP" has to be told
    // apart from it; with other boards, or none, it is plain "Video".
    const struct
    {
        int kind;
        int videoBoard;
        const wxChar* name;
    } cases[] = {
        {MODULE_MAIN, 4, wxT("Main")},
        {MODULE_LCD, 4, wxT("LCD")},
        {MODULE_DSP, 4, wxT("DSP")},
        {MODULE_VIDEO_MCU, 4, wxT("Video")},
        {MODULE_VIDEO_MCU, 2, wxT("Video")},
        {MODULE_VIDEO_MCU, -1, wxT("Video")},
        {MODULE_VIDEO_MCU, 5, wxT("Video MCU")},
        {MODULE_VIDEO_VXP, 5, wxT("Video VXP")},
        {MODULE_UART, 4, wxT("UART")},
        {6, 4, wxT("unknown")},
        {-1, 4, wxT("unknown")},
    };
    for (const auto& c : cases)
    {
        CBuildInfo info;
        // Set directly, because SetVideoAndTuner accepts board 5 for no model.
        info.m_videoBoard = c.videoBoard;
        EXPECT_EQ(wxString(c.name), info.GetModuleName(c.kind)) << c.kind << " " << c.videoBoard;
    }
}

std::vector<int> EntryIndexes(const std::vector<CBuildInfo::ChoiceEntry>& entries)
{
    // Only the indexes are taken, so that a whole list can be compared with one expected vector;
    // the names are checked separately.
    std::vector<int> indexes;
    indexes.reserve(entries.size());
    for (const auto& e : entries)
        indexes.push_back(e.index);
    return indexes;
}

TEST(CBuildInfoTest, ChoiceEntriesOfferWhatEachModelAllows)
{
    using V = std::vector<int>;
    // The numbers are positions in the full name tables, so a filtered list can have gaps: the
    // R516 offers tuners 0 and 2.
    const struct
    {
        const wxChar* model;
        V dsp, video, tuner;
    } cases[] = {
        {wxT("R224"), V{0, 1, 2, 3}, V{4}, V{1, 2}},
        {wxT("R514"), V{0, 1, 2, 3}, V{2, 3, 4}, V{1, 2}},
        {wxT("R516"), V{0, 1, 2, 3}, V{3, 4}, V{0, 2}},
        {wxT("R534"), V{0, 1, 2, 3}, V{4}, V{1, 2}},
        {wxT("r544"), V{0, 1, 2, 3}, V{4}, V{1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Utf8(c.model));
        CBuildInfo info;
        ASSERT_TRUE(info.SetModel(c.model));
        std::vector<CBuildInfo::ChoiceEntry> entries;
        // -2 is not a result the method should give, so a call that leaves the selection unwritten
        // shows up.
        int selection = -2;
        // Indexed by row number below, so the order here must follow the CHOICE_ROW values,
        // starting with DSP at 0.
        const V* expected[] = {&c.dsp, &c.video, &c.tuner};
        for (int row = CHOICE_ROW_DSP; row <= CHOICE_ROW_TUNER; ++row)
        {
            // The same vector is passed for each row, so the method has to replace its contents,
            // not add to them.
            info.GetChoiceEntries(row, wxString(), entries, selection);
            EXPECT_EQ(*expected[row], EntryIndexes(entries)) << "row " << row;
            EXPECT_EQ(0, selection) << "row " << row;
            for (const auto& e : entries)
                EXPECT_EQ(wxString(ChoiceRows[row].names[e.index]), e.name);
        }
        // The model row is never filtered and selects the build's own model.
        info.GetChoiceEntries(CHOICE_ROW_MODEL, wxString(), entries, selection);
        EXPECT_EQ((V{0, 1, 2, 3, 4}), EntryIndexes(entries));
        // With nothing filtered out, the position in the list equals the table index, so the two
        // can be compared directly.
        EXPECT_EQ(info.m_modelIndex, selection);
    }
}

TEST(CBuildInfoTest, ChoiceEntriesSelectOwnEntryThenPreviousTextThenFirst)
{
    CBuildInfo info;
    ASSERT_TRUE(info.SetModel(wxT("R514")));
    std::vector<CBuildInfo::ChoiceEntry> entries;
    int selection = -1;

    // No own entry: the previously selected text, letter case ignored.
    info.GetChoiceEntries(CHOICE_ROW_VIDEO, wxT("hx450"), entries, selection);
    // The selection counts within the offered list, not the table: the R514 offers boards 2, 3 and
    // 4, so HX450, board 4, is at position 2.
    EXPECT_EQ(2, selection);
    // A previous text that is no longer offered gives way to the first entry.
    info.GetChoiceEntries(CHOICE_ROW_VIDEO, wxT("HX600"), entries, selection);
    EXPECT_EQ(0, selection);

    // The build's own entry wins over the previous text.
    ASSERT_TRUE(info.SetVideoAndTuner(3, 2));
    ASSERT_TRUE(info.SetDspBoard(1));
    info.GetChoiceEntries(CHOICE_ROW_VIDEO, wxT("HX450"), entries, selection);
    EXPECT_EQ(1, selection);
    info.GetChoiceEntries(CHOICE_ROW_TUNER, wxT("XM"), entries, selection);
    // The R514 offers XM and DAB. The own tuner DAB is at position 1, while the previous text
    // would have chosen 0.
    EXPECT_EQ(1, selection);
    info.GetChoiceEntries(CHOICE_ROW_DSP, wxT("KD600"), entries, selection);
    EXPECT_EQ(1, selection);

    // Switching to a model that does not allow the own entry: the previous text.
    ASSERT_TRUE(info.SetModel(wxT("R516")));
    info.GetChoiceEntries(CHOICE_ROW_TUNER, wxT("DAB"), entries, selection);
    EXPECT_EQ(1, selection); // "None", "DAB": own index 2 is DAB itself
    // Assigned directly, as SetVideoAndTuner would refuse it. Neither the own index nor the text
    // "XM" is in the list, which leaves the first entry.
    info.m_tuner = 1;        // XM: not offered on the R516
    info.GetChoiceEntries(CHOICE_ROW_TUNER, wxT("XM"), entries, selection);
    EXPECT_EQ(0, selection);
}

TEST(CBuildInfoTest, ChoiceEntriesWithoutModelOrForUnknownRowAreEmpty)
{
    CBuildInfo info;
    std::vector<CBuildInfo::ChoiceEntry> entries;
    // 0 would be a valid selection, so the -1 expected below has to be written by the call.
    int selection = 0;
    for (int row = CHOICE_ROW_DSP; row <= CHOICE_ROW_TUNER; ++row)
    {
        info.GetChoiceEntries(row, wxT("HX450"), entries, selection);
        EXPECT_TRUE(entries.empty()) << row;
        EXPECT_EQ(-1, selection) << row;
    }
    // The model row works without a model set; with no own entry, the previous text selects R534
    // at position 3, ignoring letter case.
    info.GetChoiceEntries(CHOICE_ROW_MODEL, wxT("r534"), entries, selection);
    EXPECT_EQ(5u, entries.size());
    EXPECT_EQ(3, selection);

    ASSERT_TRUE(info.SetModel(wxT("R514")));
    // The vector still holds the five models from the call above, so an unknown row must empty it.
    // The cast makes both values int, which the braced list needs to have a single element type.
    for (int row : {-1, static_cast<int>(CHOICE_ROW_COUNT)})
    {
        info.GetChoiceEntries(row, wxString(), entries, selection);
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(-1, selection);
    }
}

} // namespace

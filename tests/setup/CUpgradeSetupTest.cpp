/*
 * Checks the state an upgrade run carries: what a new CUpgradeSetup holds, what Reset drops
 * between units, and how PrepareUpgradeSelection turns the selected build into images and version
 * texts. The selected build has to be filled in first, with model, configuration word, build name
 * and DSP board; the lookup then sets up m_mcuData and writes the versions back into m_selected.
 * In recovery mode no DSP board is needed and the version texts stay empty.
 */
#include "CUpgradeSetup.h"

#include "CComPort.h"

#include <gtest/gtest.h>

namespace
{

TEST(CUpgradeSetupTest, StartsEmpty)
{
    CUpgradeSetup setup;
    // Joined with ||, so a single flag that starts as true is enough to fail the check.
    EXPECT_FALSE(setup.m_logSettings || setup.m_fast || setup.m_auto || setup.m_programFromFile);
    EXPECT_TRUE(setup.m_forcedModel.empty());
    EXPECT_TRUE(setup.m_commandLinePort.empty());
    EXPECT_TRUE(setup.m_portName.empty());
    EXPECT_EQ(nullptr, setup.m_port);
    EXPECT_FALSE(setup.m_recoveryMode || setup.m_buildChangeRequired || setup.m_mainLoaded);
    EXPECT_EQ(-1, setup.m_detected.m_modelIndex);
    EXPECT_EQ(-1, setup.m_selected.m_modelIndex);
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        EXPECT_FALSE(setup.m_loadModule[kind]);
        EXPECT_TRUE(setup.m_moduleResult[kind].empty());
    }
}

TEST(CUpgradeSetupTest, ResetForgetsTheUnitButKeepsCommandLineAndPort)
{
    CUpgradeSetup setup;
    // Everything is moved away from its starting value first, so that what Reset keeps and what it
    // clears can be told apart afterwards.
    setup.m_logSettings = setup.m_fast = setup.m_auto = setup.m_programFromFile = true;
    setup.m_forcedModel = wxT("R514");
    setup.m_commandLinePort = wxT("/dev/ttyS0");
    setup.m_portName = wxT("/dev/ttyUSB0");
    CComPort* port = new CComPort; // owned by the setup from here on
    setup.m_port = port;
    setup.m_recoveryMode = setup.m_buildChangeRequired = setup.m_mainLoaded = true;
    ASSERT_TRUE(setup.m_detected.SetModel(wxT("R514")));
    ASSERT_TRUE(setup.m_selected.SetModel(wxT("R516")));
    setup.m_selected.m_hardwareConfig = 0x10000100;
    setup.m_serialNumber = wxT("0012345");
    setup.m_restoreSettingsFile = wxT("/tmp/settings.txt");
    ASSERT_TRUE(setup.m_settings.SetReportedValue(wxT("Main.Volume"), wxT("-35")));
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        setup.m_loadModule[kind] = true;
        setup.m_moduleResult[kind] = wxT("Program OK");
    }

    setup.Reset();

    // Joined with &&, so losing just one of the command line options fails the check.
    EXPECT_TRUE(setup.m_logSettings && setup.m_fast && setup.m_auto && setup.m_programFromFile);
    EXPECT_EQ(wxString(wxT("R514")), setup.m_forcedModel);
    EXPECT_EQ(wxString(wxT("/dev/ttyS0")), setup.m_commandLinePort);
    EXPECT_EQ(wxString(wxT("/dev/ttyUSB0")), setup.m_portName);
    // Compares the pointer itself: the setup must go on holding the same port object, not a new
    // one.
    EXPECT_EQ(port, setup.m_port);
    EXPECT_FALSE(setup.m_recoveryMode || setup.m_buildChangeRequired || setup.m_mainLoaded);
    EXPECT_TRUE(setup.m_detected.m_model.empty());
    EXPECT_EQ(-1, setup.m_selected.m_modelIndex);
    EXPECT_EQ(0u, setup.m_selected.m_hardwareConfig);
    EXPECT_TRUE(setup.m_serialNumber.empty());
    // The restore file outlives Reset, unlike the serial number set next to it.
    EXPECT_EQ(wxString(wxT("/tmp/settings.txt")), setup.m_restoreSettingsFile);
    EXPECT_EQ(0u, setup.m_settings.GetReportedCount());
    // The reported -35 is gone, and asking for the value now gives -20, the value used when
    // nothing has been reported.
    EXPECT_EQ(wxString(wxT("-20")), setup.m_settings.GetValue(wxT("Main.Volume")));
    for (int kind = 0; kind < MODULE_COUNT; ++kind)
    {
        EXPECT_FALSE(setup.m_loadModule[kind]) << kind;
        EXPECT_TRUE(setup.m_moduleResult[kind].empty()) << kind;
    }
}

// A selected build as the hardware pages leave it.
void SelectBuild(CBuildInfo& build, const wxChar* model, uint32_t config, const wxChar* name,
                 int dspBoard)
{
    // The order matters: SetBuild needs the model and reads the configuration word to choose
    // between the ZN782M boards, and SetDspBoard needs the model. A failed ASSERT only leaves this
    // helper, so the calling test carries on.
    ASSERT_TRUE(build.SetModel(model));
    build.m_hardwareConfig = config;
    ASSERT_TRUE(build.SetBuild(name));
    ASSERT_TRUE(build.SetDspBoard(dspBoard));
}

TEST(CUpgradeSetupTest, PrepareUpgradeSelectionFillsLatestVersions)
{
    // The DSP version ends in the letter of the chosen board (0 c, 1 e, 2 b, 3 d), the reverse of
    // SetDspBoardFromVersion. The video version differs between ZN782 (v1.02) and ZN782M (v1.11),
    // but not between the two ZN782M boards. The main version depends on the whole build: v1.44
    // for R514_ZN782M_XM, v1.41 for R514_ZN782_XM.
    const struct
    {
        const wxChar* model;
        uint32_t config;
        const wxChar* build;
        int dsp;
        const wxChar* main;
        const wxChar* dspVersion;
        const wxChar* video;
    } cases[] = {
        {wxT("R514"), 0x10000000, wxT("R514_ZN782M_XM"), 2, wxT("v1.44"), wxT("v1.05b"),
         wxT("v1.11")},
        {wxT("R514"), 0x00000100, wxT("R514_ZN782M_DAB"), 3, wxT("v1.44"), wxT("v1.05d"),
         wxT("v1.11")},
        {wxT("r514"), 0, wxT("R514_ZN782_XM"), 0, wxT("v1.41"), wxT("v1.02c"), wxT("v1.02")},
        {wxT("R516"), 0x10000000, wxT("R516_ZN782M_NONE"), 1, wxT("v1.44"), wxT("v1.02e"),
         wxT("v1.11")},
        {wxT("R224"), 0x01000100, wxT("R224_ZN782M_DAB"), 2, wxT("v1.41"), wxT("v1.05b"),
         wxT("v1.11")},
        {wxT("R544"), 0, wxT("R544_ZN782M_XM"), 0, wxT("v1.41"), wxT("v1.02c"), wxT("v1.11")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(wxString(c.build).utf8_str().data());
        CUpgradeSetup setup;
        SelectBuild(setup.m_selected, c.model, c.config, c.build, c.dsp);
        ASSERT_TRUE(setup.PrepareUpgradeSelection());
        EXPECT_EQ(wxString(c.main), setup.m_selected.m_mainVersion);
        EXPECT_EQ(wxString(c.dspVersion), setup.m_selected.m_dspVersion);
        EXPECT_EQ(wxString(c.video), setup.m_selected.m_videoVersion);
        // The main image carries the selected configuration word.
        EXPECT_EQ(c.config, setup.m_mcuData.GetHardwareConfig());
        const uint32_t size = setup.m_mcuData.GetImageSize(0);
        // Size and pointer are asserted before the bytes are read, since the offsets below count
        // back from the end of the image.
        ASSERT_EQ(196608u, size);
        const auto* image = static_cast<const uint8_t*>(setup.m_mcuData.GetImageData(0));
        ASSERT_NE(nullptr, image);
        // The word lies highest byte first, 40 bytes before the end, at offsets 196568 to 196571;
        // 0x01000100 is stored as 01 00 01 00. The casts keep the shift by 24 out of signed int,
        // where a high top byte would not fit.
        const uint32_t carried = (uint32_t(image[size - 40]) << 24) |
                                 (uint32_t(image[size - 39]) << 16) |
                                 (uint32_t(image[size - 38]) << 8) | image[size - 37];
        EXPECT_EQ(c.config, carried);
    }
}

TEST(CUpgradeSetupTest, PrepareUpgradeSelectionFailsWithoutAMatchingImage)
{
    CUpgradeSetup setup;
    EXPECT_FALSE(setup.PrepareUpgradeSelection()); // nothing selected

    // The catalogue names builds in upper case only.
    SelectBuild(setup.m_selected, wxT("R514"), 0, wxT("R514_ZN782_XM"), 2);
    // Overwritten by hand, because SetBuild itself stores the name in upper case.
    setup.m_selected.m_build = wxT("r514_zn782_xm");
    EXPECT_FALSE(setup.PrepareUpgradeSelection());
    EXPECT_TRUE(setup.m_selected.m_mainVersion.empty());

    // A DSP board the catalogue does not have.
    setup.m_selected.m_build = wxT("R514_ZN782_XM");
    // One past the last board, set directly because SetDspBoard would refuse it. The build name is
    // valid again, so the main version staying empty shows that it is not filled in when the DSP
    // lookup fails.
    setup.m_selected.m_dspBoard = DSP_BOARD_COUNT;
    EXPECT_FALSE(setup.PrepareUpgradeSelection());
    EXPECT_TRUE(setup.m_selected.m_mainVersion.empty());
}

TEST(CUpgradeSetupTest, PrepareUpgradeSelectionInRecoveryModeSelectsTheMainImageOnly)
{
    CUpgradeSetup setup;
    setup.m_recoveryMode = true;
    // Recovery mode names no DSP board.
    ASSERT_TRUE(setup.m_selected.SetModel(wxT("R516")));
    setup.m_selected.m_hardwareConfig = 0x10000000;
    // The board is given by index here, so the configuration word is not needed to find it; it is
    // only expected back from the image data below.
    ASSERT_TRUE(setup.m_selected.SetVideoAndTuner(3, 2));
    ASSERT_TRUE(setup.PrepareUpgradeSelection());
    EXPECT_EQ(6, setup.m_mcuData.GetIndex()); // R516_ZN782M_DAB
    EXPECT_EQ(0x10000000u, setup.m_mcuData.GetHardwareConfig());
    EXPECT_TRUE(setup.m_selected.m_mainVersion.empty());
    EXPECT_TRUE(setup.m_selected.m_dspVersion.empty());
    EXPECT_TRUE(setup.m_selected.m_videoVersion.empty());
    // A null version means that no DSP image has been selected.
    EXPECT_EQ(nullptr, setup.m_dspData.GetVersion());
}

} // namespace

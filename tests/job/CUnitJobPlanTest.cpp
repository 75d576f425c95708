// A dry run's decision is the job's own: Decide on a unit as the read left
// it, then Plan, for each road (version rule, named modules, files, a
// settings file, recovery mode), without a port.
#include "CUnitJob.h"

#include "CUpgradeSetup.h"
#include "NameTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// A front that loads nothing and keeps what it was told.
class PlanFront : public CJobFront
{
public:
    // Never asks for a stop, so how a case ends depends only on its setup and choices.
    bool ShouldStop() const override { return false; }
    void Detected() override {}
    void Note(const wxString& text) override { notes += text + "\n"; }
    // Kept for the test, which expects text here exactly when Decide returns something other than
    // Done.
    void Refused(const wxString& text) override { refused += text + "\n"; }
    // There is no feedback object to return a reference to, so a plan that began a real load would
    // end the test executable at once.
    CLoadFeedback& ModuleStarted(JobModule, const wxString*) override { std::abort(); }
    void ModuleEnded(JobModule, const wxString&, bool) override {}
    bool RefusedWithoutSettings() const override { return false; }

    wxString notes, refused;
};

// A unit as the search and the read leave it: an R544 with an HX450 board.
void ReadUnit(CUpgradeSetup& setup, const char* main, const char* dsp, const char* video)
{
    CBuildInfo& detected = setup.m_detected;
    detected.SetModel("R544");
    detected.ParseHardwareConfig("00000100");
    detected.SetBuild("R544_ZN782M_XM");
    detected.m_mainVersion = main;
    detected.m_dspVersion = dsp;
    detected.m_videoVersion = video;
    detected.SetDspBoardFromVersion();
    setup.m_serialNumber = "0001";
    // Copies what ParseHardwareConfig left in m_detected, so it has to stay after that call.
    setup.m_selected.m_hardwareConfig = detected.m_hardwareConfig;
}

using Why = JobPlan::Why;

} // namespace

TEST(UnitJobPlan, EachRoadSaysWhatWouldBeLoadedAndWhy)
{
    struct Expect
    {
        // Checked apart from the reason, because one reason can go with either answer:
        // Incomparable means false in the third case and true in the fourth.
        bool load;
        Why why;
    };
    // The rows and settingsKept are compared only when status is Done; in the refused cases they
    // merely fill the initializer.
    struct Case
    {
        const char* name;
        std::function<void(CUpgradeSetup&, JobChoices&)> prepare;
        ExitStatus status;
        Expect main, dsp, video;
        bool settingsKept;
    };
    const Case cases[] = {
        {"older versions: each built-in image is newer",
         [](CUpgradeSetup& s, JobChoices&) { ReadUnit(s, "v1.00", "v1.00b", "v1.00"); },
         ExitStatus::Done,
         {true, Why::Newer},
         {true, Why::Newer},
         {true, Why::Newer},
         true},
        {"newer versions: nothing to load",
         [](CUpgradeSetup& s, JobChoices&) { ReadUnit(s, "v9.99", "v9.99b", "v9.99"); },
         ExitStatus::Done,
         {false, Why::UpToDate},
         {false, Why::UpToDate},
         {false, Why::UpToDate},
         false},
        {"versions that cannot be compared are left alone",
         [](CUpgradeSetup& s, JobChoices&) { ReadUnit(s, "odd", "odd", "odd"); },
         ExitStatus::Done,
         {false, Why::Incomparable},
         {false, Why::Incomparable},
         {false, Why::Incomparable},
         false},
        {"... unless --allow-downgrade; --no-settings keeps no settings",
         [](CUpgradeSetup& s, JobChoices& c)
         {
             // Mixed versions show how far allowDowngrade reaches: "odd" is now loaded, while
             // v9.99b and v9.99 stay UpToDate. Main is loaded as in the first case, yet m_fast
             // turns settingsKept to false.
             ReadUnit(s, "odd", "v9.99b", "v9.99");
             c.allowDowngrade = true;
             s.m_fast = true;
         },
         ExitStatus::Done,
         {true, Why::Incomparable},
         {false, Why::UpToDate},
         {false, Why::UpToDate},
         false},
        {"named modules only, whatever their versions",
         [](CUpgradeSetup& s, JobChoices& c)
         {
             // The versions are picked against the version rule: by it the DSP at v9.99b would be
             // left alone and the video at v1.00 loaded. Naming the DSP reverses both.
             ReadUnit(s, "v9.99", "v9.99b", "v1.00");
             c.modulesNamed = true;
             c.named[MODULE_DSP] = true;
         },
         ExitStatus::Done,
         {false, Why::NotNamed},
         {true, Why::Named},
         {false, Why::NotNamed},
         false},
        {"a module file loads that module only",
         [](CUpgradeSetup& s, JobChoices&)
         {
             // All three versions are old enough to count as Newer, so a row that still followed
             // the version rule would show up here.
             ReadUnit(s, "v1.00", "v1.00b", "v1.00");
             s.m_programFromFile = true;
             s.m_loadModule[MODULE_DSP] = true;
         },
         ExitStatus::Done,
         {false, Why::NoFile},
         {true, Why::File},
         {false, Why::NoFile},
         false},
        {"a settings file is written back, no firmware",
         [](CUpgradeSetup& s, JobChoices&)
         {
             ReadUnit(s, "v1.00", "v1.00b", "v1.00");
             // The main row carries the settings job: its load is true with the reason
             // SettingsFile, though no image is meant.
             s.m_restoreSettingsFile = "backup.txt";
         },
         ExitStatus::Done,
         {true, Why::SettingsFile},
         {false, Why::NotNamed},
         {false, Why::NotNamed},
         false},
        {"recovery mode with a build: its main firmware only",
         [](CUpgradeSetup& s, JobChoices& c)
         {
             // ReadUnit is not called, so the build can come only from the choices. Naming the DSP
             // separates two reasons: the named DSP gets RecoveryMainOnly, the unnamed video
             // NotNamed, and main is loaded without being named.
             s.m_recoveryMode = true;
             c.recoveryBuild = "R544_ZN782M_XM";
             c.modulesNamed = true;
             c.named[MODULE_DSP] = true;
         },
         ExitStatus::Done,
         {true, Why::RecoveryBuild},
         {false, Why::RecoveryMainOnly},
         {false, Why::NotNamed},
         false},
        {"recovery mode without a build is refused",
         [](CUpgradeSetup& s, JobChoices&) { s.m_recoveryMode = true; },
         ExitStatus::Usage,
         {false, Why::NotNamed},
         {false, Why::NotNamed},
         {false, Why::NotNamed},
         false},
        {"a build for a unit that runs its firmware is refused",
         [](CUpgradeSetup& s, JobChoices& c)
         {
             // The same build as in the recovery case, but the unit was read and m_recoveryMode is
             // not set, which is enough for Usage.
             ReadUnit(s, "v1.00", "v1.00b", "v1.00");
             c.recoveryBuild = "R544_ZN782M_XM";
         },
         ExitStatus::Usage,
         {false, Why::NotNamed},
         {false, Why::NotNamed},
         {false, Why::NotNamed},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Setup, choices, job and front are new for each case, so nothing set by one prepare
        // reaches the next.
        CUpgradeSetup setup;
        JobChoices choices;
        choices.planOnly = true;
        c.prepare(setup, choices);
        // Built after prepare has filled both arguments, and Decide must run before Plan.
        CUnitJob job(setup, choices);
        PlanFront front;
        // A wrong status ends the whole test here, so the later cases do not run.
        ASSERT_EQ(job.Decide(front), c.status) << front.refused;
        EXPECT_EQ(front.refused.empty(), c.status == ExitStatus::Done) << front.refused;
        if (c.status != ExitStatus::Done)
            continue;
        const JobPlan plan = job.Plan();
        const Expect expected[] = {c.main, c.dsp, c.video};
        // Matched by index with expected and plan.rows: main, DSP, video. A change of order must
        // be made in both arrays.
        const int kinds[] = {MODULE_MAIN, MODULE_DSP, MODULE_VIDEO_MCU};
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(plan.rows[i].kind, kinds[i]);
            EXPECT_EQ(plan.rows[i].load, expected[i].load);
            EXPECT_EQ(plan.rows[i].why, expected[i].why);
        }
        EXPECT_EQ(plan.settingsKept, c.settingsKept);
        // The versions the rule compared are the plan's.
        if (c.main.why == Why::Newer)
        {
            // Holds for the first case, the only one with Newer for main; another such case must
            // also read v1.00. The built-in version is only required to be present, so a new image
            // does not break the test.
            EXPECT_EQ(plan.rows[0].unit, "v1.00");
            EXPECT_FALSE(plan.rows[0].builtIn.empty());
        }
    }
}

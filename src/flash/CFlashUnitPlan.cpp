// A dry run's plan as rxx4-flash shows it: the job's decision for each
// module, with its reason in words and as a JSON reason.
#include "CFlashUnit.h"

#include "CUpgradeSetup.h"
#include "FlashOptions.h"

namespace
{

// An empty version becomes nullopt, so the row carries no version rather than an empty string;
// Planned then puts its own words in the sentence instead.
std::optional<std::string> Version(const wxString& text)
{
    if (text.empty())
        return std::nullopt;
    return std::string(text.utf8_str());
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// newly added Why. SettingsFile leaves by break, which gives the function a return on every path;
// a Why without a case would therefore also be reported as "settings_file".
const char* ReasonName(JobPlan::Why why)
{
    switch (why)
    {
    case JobPlan::Why::Newer:
        return "newer";
    case JobPlan::Why::UpToDate:
        return "up_to_date";
    case JobPlan::Why::Incomparable:
        return "incomparable";
    case JobPlan::Why::Named:
        return "named";
    case JobPlan::Why::NotNamed:
        return "not_named";
    case JobPlan::Why::File:
        return "file";
    case JobPlan::Why::NoFile:
        return "no_file";
    case JobPlan::Why::RecoveryBuild:
        return "recovery_build";
    case JobPlan::Why::RecoveryMainOnly:
        return "recovery_main_only";
    case JobPlan::Why::NoVideoBoard:
        return "no_video_board";
    case JobPlan::Why::ConfigChange:
        return "config_change";
    case JobPlan::Why::SettingsFile:
        break;
    }
    return "settings_file";
}

} // namespace

// Turns each row of the plan into a report row, in the plan's order, then works out what would
// happen to the settings and hands everything to the report in one call.
void CFlashUnit::Planned(const JobPlan& plan)
{
    std::vector<CFlashReport::PlanRow> rows;
    for (const JobPlan::Row& row : plan.rows)
    {
        CFlashReport::PlanRow out;
        // Every kind but main and DSP counts as video; a settings row has this name replaced
        // below.
        out.module = row.kind == MODULE_MAIN ? "main" : row.kind == MODULE_DSP ? "dsp" : "video";
        out.load = row.load;
        out.reason = ReasonName(row.why);
        out.builtIn = Version(row.builtIn);
        out.found = Version(row.unit);
        // The words for an absent version go into the text only; out.builtIn and out.found stay
        // unset.
        const std::string builtIn = out.builtIn.value_or("(none)");
        const std::string found = out.found.value_or("(not read)");
        std::string file;
        // This has to run before the switch, whose File and SettingsFile texts use the name. A DSP
        // load can have two files: master "a" and slave "b" give "a, b", and without a slave just
        // "a". For video, hx400File wins when it is set, else hx450File is shown.
        if (row.why == JobPlan::Why::File || row.why == JobPlan::Why::SettingsFile)
        {
            if (row.why == JobPlan::Why::SettingsFile)
            {
                out.module = "settings";
                file = m_options.restoreSettings;
            }
            else if (row.kind == MODULE_MAIN)
                file = m_options.mcuFile;
            else if (row.kind == MODULE_DSP)
                file = m_options.dspMaster +
                       (m_options.dspSlave.empty() ? "" : ", " + m_options.dspSlave);
            else
                file = m_options.hx400File.empty() ? m_options.hx450File : m_options.hx400File;
            out.file = file;
            // The load comes from a file, so the row must not also report a built-in version.
            out.builtIn.reset();
        }
        const std::string load = "would load the built-in " + builtIn;
        switch (row.why)
        {
        case JobPlan::Why::Newer:
            out.text = load + " (newer than the unit's " + found + ")";
            break;
        case JobPlan::Why::UpToDate:
            out.text =
                "left alone: the unit's " + found + " is up to date (built-in " + builtIn + ")";
            break;
        case JobPlan::Why::Incomparable:
            // The one reason that goes either way: row.load picks between the sentence for a load
            // and the one for a module left alone.
            out.text = row.load ? load + " over the unit's " + found +
                                      " (the versions cannot be compared; --allow-downgrade)"
                                : "left alone: the built-in " + builtIn +
                                      " cannot be compared with the unit's " + found +
                                      " (--modules or --allow-downgrade loads it)";
            break;
        case JobPlan::Why::Named:
            out.text = load + " (named with --modules; the unit has " + found + ")";
            break;
        case JobPlan::Why::NotNamed:
            out.text = "left alone: not named";
            break;
        case JobPlan::Why::File:
            out.text = "would load the file " + file;
            break;
        case JobPlan::Why::NoFile:
            out.text = "left alone: no file given for it";
            break;
        case JobPlan::Why::RecoveryBuild:
            out.text = "would load the built-in " + builtIn + " of the build " + m_options.build +
                       " (--build; the unit is in recovery mode)";
            break;
        case JobPlan::Why::RecoveryMainOnly:
            out.text = "not loaded: a unit in recovery mode takes its main firmware only";
            break;
        case JobPlan::Why::NoVideoBoard:
            out.text = "left alone: the unit's video board has no video load";
            break;
        case JobPlan::Why::ConfigChange:
            out.text = load + " first: the configuration word changes";
            break;
        case JobPlan::Why::SettingsFile:
            out.text = "would write the settings of " + file + " back (no firmware)";
            break;
        }
        rows.push_back(out);
    }
    // The first row is taken as the main module's, so the plan needs at least one row and main at
    // its head. A settings row in that place writes no firmware and does not count as a main load.
    const bool main = plan.rows[0].load && plan.rows[0].why != JobPlan::Why::SettingsFile;
    // The order matters: settingsKept wins over everything else. Otherwise a main load on a unit
    // in normal mode gives "reset", while the same load in recovery mode, or a plan without a main
    // load, gives "untouched". m_setup is set only during Run, hence the null test.
    const std::string settings = plan.settingsKept ? "kept"
                                 : main && m_setup != nullptr && !m_setup->m_recoveryMode
                                     ? "reset"
                                     : "untouched";
    m_report.Planned(m_index, rows, settings, plan.readAgain);
}

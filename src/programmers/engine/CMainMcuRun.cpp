// The run around the main MCU's load attempts: the owner's settings read and
// kept before the first, the power-cycle road between them, the settings
// written back after the last.
#include "CMainMcuRun.h"

#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CMainMcuProgrammer.h"
#include "CPatientLink.h"
#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "LogText.h"
#include "SettingsBackup.h"
#include "UnitProtocol.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace
{
constexpr int kSerialQueryMs = 500;
// The unit takes a moment after the last setting before it is asked again.
constexpr int kAfterRestoreMs = 1000;
} // namespace

CMainMcuRun::CMainMcuRun(CUpgradeSetup& setup, CLoadFeedback& feedback)
    : m_setup(setup), m_feedback(feedback),
      m_programmer(std::make_unique<CMainMcuProgrammer>(setup, feedback)),
      m_link(std::make_unique<CPatientLink>(*setup.m_port,
                                            [&feedback] { return feedback.ShouldStop(); }))
{
}

CMainMcuRun::~CMainMcuRun() = default;

bool CMainMcuRun::Stopped() const
{
    return m_feedback.ShouldStop();
}

void CMainMcuRun::SetResult(const wxString& text)
{
    if (!Stopped())
        m_setup.m_moduleResult[MODULE_MAIN] = text;
}

CMainMcuRun::Outcome CMainMcuRun::Run()
{
    if (!m_setup.m_restoreSettingsFile.empty() && !m_setup.m_recoveryMode)
        return RestoreFromFile();

    if (m_setup.m_recoveryMode)
    {
        // Detection left the boot ROM synchronised at 9600 bit/s.
        wxLogMessage("start main recover");
    }
    else
    {
        wxLogMessage("start main upgrade");
        if (!m_setup.m_fast)
        {
            // Read once, before the first attempt: a retry keeps what was read.
            const Outcome saved = SaveSettings();
            if (saved != Outcome::Loaded)
                return saved;
        }
    }
    // The first attempt takes the road detection found; the later ones start
    // from a unit the user switched off and on.
    wxString result;
    bool ok = m_programmer->Load(result);

    while (!ok)
    {
        if (Stopped())
            return Outcome::Stopped;
        // A raw TCP port cannot reach the boot ROM that a power cycle
        // leaves: waiting for one would only time out.
        CComPort& port = *m_setup.m_port;
        if (port.IsOpen() && !port.CanControlLine())
        {
            wxLogMessage("no retry after a power cycle through %s: a raw TCP port cannot see "
                         "the unit's boot ROM; use rfc2217:// or a local port",
                         LogText(port.GetPortName()));
            return Outcome::Cancelled;
        }
        const bool retry = m_feedback.AskPowerCycleRetry();
        if (Stopped())
            return Outcome::Stopped;
        if (!retry)
        {
            wxLogMessage("retry canceled");
            return Outcome::Cancelled;
        }
        wxLogMessage("retry selected");
        if (!m_feedback.MayBegin(UnitChange::RetryAttempt))
            return Outcome::Stopped;
        // A network connection that dropped is made again before the attempt.
        port.ReconnectIfLost();
        ok = m_programmer->RetryAfterPowerCycle();
    }
    if (Stopped())
        return Outcome::Stopped;
    m_setup.m_mainLoaded = true;

    if (!Settle())
        return Outcome::Stopped;
    if (!m_setup.m_recoveryMode && !m_setup.m_fast)
    {
        // A new main image starts with factory settings: the user's go back.
        if (!m_feedback.MayBegin(UnitChange::SettingsRestore))
            return Outcome::Stopped;
        m_feedback.ShowStatus(_("Restoring user settings..."));
        if (!RestoreSettings())
            return Outcome::Stopped;
        if (!m_link->Pause(kAfterRestoreMs))
            return Outcome::Stopped;
    }
    return Outcome::Loaded;
}

CMainMcuRun::Outcome CMainMcuRun::SaveSettings()
{
    CComPort& port = *m_setup.m_port;
    CUnitSettings& settings = m_setup.m_settings;
    const wxString& version = m_setup.m_detected.m_mainVersion;

    // A run from a module file skips the detection that reads the serial
    // number; the backup file is named after it. Asked before the settings,
    // whose lines the wait for its answer would pass over.
    if (m_setup.m_programFromFile && m_setup.m_serialNumber.empty())
    {
        m_setup.m_serialNumber = UnitProtocol::QueryValue(port, wxS("Main.Serial"), kSerialQueryMs);
        wxLogMessage("serial number: %s", LogText(m_setup.m_serialNumber));
        if (Stopped())
            return Outcome::Stopped;
    }

    settings.RetrieveFromUnit(port, version, m_setup.m_logSettings);
    if (Stopped())
        return Outcome::Stopped;
    settings.TakeLateLines(port, version, m_setup.m_logSettings);

    // A new main image starts with factory settings: whatever could not be
    // read is lost with the load. The owner decides, before anything is sent.
    if (settings.GetMissingCount() > 0)
    {
        wxString groups;
        for (const wxString& group : settings.GetMissingGroups())
            groups << (groups.empty() ? "" : ", ") << group;
        const bool load =
            m_feedback.AskLoadWithoutSettings(static_cast<int>(settings.GetMissingCount()),
                                              static_cast<int>(settings.GetMap().size()), groups);
        if (Stopped())
            return Outcome::Stopped;
        if (!load)
        {
            wxLogMessage("settings missing: main firmware not loaded");
            SetResult(LoadResults::kNotLoaded);
            m_feedback.ShowStatus(_("Main firmware not loaded"));
            return Outcome::Cancelled;
        }
        wxLogMessage("settings missing: load anyway selected");
        // Lines that came while the owner thought it over still count; the
        // hand-over's wait would pass over them.
        settings.TakeLateLines(port, version, m_setup.m_logSettings);
    }
    // A unit at factory values may have lost its owner's settings in an
    // earlier run: the newest backup of it is named in the summaries (looked
    // up before this run's backup, which holds the factory values).
    if (settings.ReportedAtDefaults())
    {
        m_setup.m_earlierBackupFile =
            SettingsBackup::Newest(m_setup.m_detected.m_model, m_setup.m_serialNumber);
        if (!m_setup.m_earlierBackupFile.empty())
            wxLogMessage("settings at their factory values; the newest backup of this unit: %s",
                         LogText(m_setup.m_earlierBackupFile));
    }
    return BackUpSettings();
}

CMainMcuRun::Outcome CMainMcuRun::BackUpSettings()
{
    SettingsBackupHeader header;
    header.model = m_setup.m_detected.m_model;
    header.serialNumber = m_setup.m_serialNumber;
    header.mainVersion = m_setup.m_detected.m_mainVersion;
    wxString why;
    m_setup.m_settingsBackupFile = SettingsBackup::Write(m_setup.m_settings, header, &why);
    // Nothing the unit reported: nothing to keep, and nothing lost by the load.
    if (!m_setup.m_settingsBackupFile.empty() || m_setup.m_settings.GetReportedCount() == 0)
        return Outcome::Loaded;

    // The settings exist only in this program's memory now: the load would
    // leave them nowhere if it ended before the restore. The owner decides
    // before any firmware byte.
    const bool load = m_feedback.AskLoadWithoutBackup(SettingsBackup::Folder(), why);
    if (Stopped())
        return Outcome::Stopped;
    if (!load)
    {
        wxLogMessage("settings backup missing: main firmware not loaded");
        SetResult(LoadResults::kNotLoaded);
        m_feedback.ShowStatus(_("Main firmware not loaded"));
        return Outcome::Cancelled;
    }
    wxLogMessage("settings backup missing: load anyway selected");
    return Outcome::Loaded;
}

bool CMainMcuRun::RestoreSettings()
{
    const int confirmed =
        m_setup.m_settings.RestoreToUnit(*m_setup.m_port, m_feedback, m_setup.m_logSettings);
    if (Stopped())
        return false;
    m_setup.m_settingsToRestore = static_cast<int>(m_setup.m_settings.GetReportedCount());
    m_setup.m_settingsConfirmed = confirmed;
    return true;
}

CMainMcuRun::Outcome CMainMcuRun::RestoreFromFile()
{
    const wxString& path = m_setup.m_restoreSettingsFile;
    wxLogMessage("restore settings from %s", LogText(path));
    int count = 0;
    if (!SettingsBackup::Read(path, m_setup.m_settings, count, m_setup.m_detected.m_model))
    {
        wxLogMessage("cannot read settings file %s", LogText(path));
        SetResult(LoadResults::kError);
        return Outcome::Cancelled;
    }
    if (Stopped() || !m_feedback.MayBegin(UnitChange::SettingsRestore))
        return Outcome::Stopped;
    m_feedback.ShowStatus(_("Restoring user settings..."));
    if (!RestoreSettings())
        return Outcome::Stopped;
    // What the unit confirmed, not what the file held.
    SetResult(wxString::Format(_("Settings restored: %d"), m_setup.m_settingsConfirmed));
    m_feedback.ShowStatus(m_setup.m_settingsConfirmed == m_setup.m_settingsToRestore
                              ? _("User settings restored")
                              : _("Not every user setting was restored"));
    return Outcome::Loaded;
}

bool CMainMcuRun::Settle()
{
    // A break takes the unit out of the loader; its main firmware is back
    // within the pause. What came meanwhile belongs to no reply.
    return UnitProtocol::BreakAndSettle(*m_setup.m_port, [this] { return Stopped(); });
}

#pragma once

// The whole main firmware job around its load attempts, window-free.
//
// Run(): the settings read and backed up before the first attempt (not in
// recovery mode, not with -fast); when some could not be read, the owner is
// asked whether to load anyway (they would be reset to factory values) or to
// leave the unit untouched; the same when their backup file cannot be
// written and read back; attempts (CMainMcuProgrammer) until one succeeds
// or the user cancels, asking for a power cycle between them; the unit
// settled (a 50 ms break, 2000 ms, input discarded), the settings written
// back and counted. With a settings file to restore (m_restoreSettingsFile,
// not in recovery mode) it loads no firmware and only writes that file's
// settings.
//
// It reads and writes the setup (m_port, which must be open, the flags, the
// result text of MODULE_MAIN, m_mainLoaded, m_detected's main version,
// m_serialNumber, m_settings, m_settingsToRestore, m_settingsConfirmed,
// m_settingsBackupFile, m_mcuData) and reports through the feedback. Once the
// feedback says stop it returns at its next wait (within about 50 ms, except
// inside the loader hand-over, the settings transfers or a line wait of at
// most 1000 ms) and writes nothing more to the setup.
//
// Before each thing it begins that changes the unit (a retry after a power
// cycle, the restore) it asks the feedback's MayBegin; the programmer asks it
// before the hand-over and the first block.
//
// Threads: one, the one that loads; nothing else uses the setup or the port
// meanwhile.

#include <wx/string.h>

#include <memory>

class CLoadFeedback;
class CMainMcuProgrammer;
class CPatientLink;
class CUpgradeSetup;

class CMainMcuRun
{
public:
    enum class Outcome
    {
        Loaded,    // the firmware is in (or the settings file was written)
        Cancelled, // the user cancelled the retry, or chose not to load without all
                   // settings (or the settings file could not be read)
        Stopped,   // the user left the program: nothing more may be touched
    };

    CMainMcuRun(CUpgradeSetup& setup, CLoadFeedback& feedback);
    ~CMainMcuRun();
    CMainMcuRun(const CMainMcuRun&) = delete;
    CMainMcuRun& operator=(const CMainMcuRun&) = delete;

    Outcome Run();

private:
    Outcome RestoreFromFile();
    // Before the first attempt: the serial number when a run from a file has
    // none, the settings (late lines too), the owner's decision when some are
    // missing, the backup. Loaded to go on; Cancelled when the owner chose not
    // to load (result "Not loaded", nothing sent to the unit); Stopped.
    Outcome SaveSettings();
    // Writes the backup file (written, flushed and read back). When it cannot
    // be written, the owner is asked whether to load without it: Loaded to go
    // on, Cancelled (result "Not loaded") or Stopped.
    Outcome BackUpSettings();
    // Writes the settings back and keeps the counts in the setup. False when stopped.
    bool RestoreSettings();
    void SetResult(const wxString& text);
    // The 50 ms break and 2000 ms pause after the load; what arrived
    // meanwhile is discarded. False when stopped.
    bool Settle();
    bool Stopped() const;

    CUpgradeSetup& m_setup;
    CLoadFeedback& m_feedback;
    std::unique_ptr<CMainMcuProgrammer> m_programmer;
    std::unique_ptr<CPatientLink> m_link; // over m_setup.m_port
};

#pragma once

// The load of the unit's main microcontroller firmware, window-free.
//
// Two ways into the MCU:
// - normal: the running main firmware takes the MCU loader
//   ("Main.Upgrade=Boot"), which then receives the image;
// - boot ROM: the MCU's own serial boot loader (recovery mode, and after a
//   power cycle when the main firmware is gone) is unlocked with the ID code,
//   runs a small RAM program, and that program takes the same MCU loader.
// Both end in the same transfer: the patched image of m_mcuData in 1024-byte
// blocks, last block first, at most 8 unacknowledged, each "OK" within
// 10000 ms; then the loader's CRC-32 of what it received is compared.
//
// Run() is the whole job of the wizard's main MCU step: settings read and
// backed up before the first attempt (not in recovery mode, not with -fast);
// when some could not be read, the owner is asked whether to load anyway
// (they would be reset to factory values) or to leave the unit untouched;
// attempts until one succeeds or the user cancels (asking for a power cycle
// between them), the unit settled, the settings written back and counted.
// With a settings file to restore (m_restoreSettingsFile) it loads no
// firmware and only writes that file's settings.
// A write to the unit that fails ends the attempt at once (the port is gone).
//
// It reads and writes the setup (m_port, which must be open, the flags, the
// result text of MODULE_MAIN, m_mainLoaded, m_detected's main version,
// m_serialNumber, m_settings, m_settingsToRestore, m_settingsConfirmed,
// m_settingsBackupFile, m_mcuData) and reports through the feedback. Once the feedback
// says stop it returns at its next wait (within about 50 ms, except inside the
// loader hand-over, the settings transfers or a line wait of at most 1000 ms)
// and writes nothing more to the setup.
//
// Threads: one, the worker of the main MCU step; nothing else uses the setup
// or the port meanwhile.

#include <wx/string.h>

#include <cstdint>
#include <memory>

class CMainMcuFeedback;
class CPatientLink;
class CUpgradeSetup;

class CMainMcuProgrammer
{
public:
    enum class Outcome
    {
        Loaded,    // the firmware is in (or the settings file was written)
        Cancelled, // the user cancelled the retry, or chose not to load without all
                   // settings (or the settings file could not be read)
        Stopped,   // the user left the program: nothing more may be touched
    };

    CMainMcuProgrammer(CUpgradeSetup& setup, CMainMcuFeedback& feedback);
    ~CMainMcuProgrammer();
    CMainMcuProgrammer(const CMainMcuProgrammer&) = delete;
    CMainMcuProgrammer& operator=(const CMainMcuProgrammer&) = delete;

    Outcome Run();

    // One attempt on the normal path: the loader hand-over, then SendMainImage.
    // On a failed hand-over the result text becomes "Error".
    bool DoUpgrade();
    // The image transfer and the checksum (see above). Result text "Program OK",
    // "Program Error" (an acknowledgement missing) or "Checksum Error".
    bool SendMainImage();
    // The boot ROM path from a boot loader synchronised at 9600 bit/s: version,
    // 115200 bit/s, ID check, RAM program, MCU loader, SendMainImage.
    bool RunRenesasLoader();
    // Finds the boot ROM after a power cycle: 9600 bit/s, the 16 fillers and
    // 0xB0, its echo and a ready status. True when it answered so.
    bool SyncRenesasLoader();
    // After the user switched the unit off and on: the boot ROM path when the
    // boot ROM answers, else the normal path once the main firmware names a
    // known model.
    bool RetryAfterPowerCycle();

private:
    Outcome RestoreFromFile();
    // Before the first attempt: the serial number when a run from a file has
    // none, the settings (late lines too), the owner's decision when some are
    // missing, the backup. Loaded to go on; Cancelled when the owner chose not
    // to load (result "Not loaded", nothing sent to the unit); Stopped.
    Outcome SaveSettings();
    void BackUpSettings();
    // Writes the settings back and keeps the counts in the setup. False when stopped.
    bool RestoreSettings();
    // A write to the unit failed: logged, the result text becomes result (when
    // given, and not stopped). Returns false.
    bool WriteFailed(const wxChar* result = nullptr);
    void SetResult(const wxString& text);
    // The 50 ms break and 2000 ms pause after an attempt; what arrived
    // meanwhile is discarded. False when stopped.
    bool Settle();
    bool Stopped() const;

    CUpgradeSetup& m_setup;
    CMainMcuFeedback& m_feedback;
    std::unique_ptr<CPatientLink> m_link; // over m_setup.m_port
};

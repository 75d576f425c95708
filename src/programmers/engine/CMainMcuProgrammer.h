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
// This class is one attempt (Load, a CModuleProgrammer) and its parts; the
// run around the attempts (settings, backup, the power-cycle road, restore)
// is CMainMcuRun's.
// A write to the unit that fails ends the attempt at once (the port is gone).
//
// It reads and writes the setup (m_port, which must be open, m_recoveryMode,
// the result text of MODULE_MAIN, m_detected's main version, m_mcuData) and
// reports through the feedback. Once the feedback says stop it returns at its
// next wait (within about 50 ms, except inside the loader hand-over or a line
// wait of at most 1000 ms) and writes nothing more to the setup.
//
// Threads: one, the worker of the main MCU step; nothing else uses the setup
// or the port meanwhile.

#include "CModuleProgrammer.h"

#include <wx/string.h>

#include <memory>

class CLoadFeedback;
class CPatientLink;
class CUpgradeSetup;

class CMainMcuProgrammer : public CModuleProgrammer
{
public:
    CMainMcuProgrammer(CUpgradeSetup& setup, CLoadFeedback& feedback);
    ~CMainMcuProgrammer() override;
    CMainMcuProgrammer(const CMainMcuProgrammer&) = delete;
    CMainMcuProgrammer& operator=(const CMainMcuProgrammer&) = delete;

    // One attempt: in recovery mode the boot ROM path (detection left the
    // boot ROM synchronised at 9600 bit/s: RunRenesasLoader), else the normal
    // path (DoUpgrade). result gets the module's result text as the attempt
    // left it in the setup.
    bool Load(wxString& result) override;

    // One attempt on the normal path: the loader hand-over, then SendMainImage.
    // On a failed hand-over the result text becomes "Error".
    bool DoUpgrade();
    // The image transfer and the checksum (see above). Result text "Program OK",
    // "Program Error" (an acknowledgement missing) or "Checksum Error".
    bool SendMainImage();
    // The boot ROM path from a boot loader synchronised at 9600 bit/s: version,
    // 115200 bit/s, ID check, RAM program, MCU loader, SendMainImage.
    bool RunRenesasLoader();
    // Finds the boot ROM after a power cycle (CBootRom::Sync). True when it
    // answered.
    bool SyncRenesasLoader();
    // After the user switched the unit off and on: the boot ROM path when the
    // boot ROM answers, else the normal path once the main firmware names a
    // known model.
    bool RetryAfterPowerCycle();

private:
    // A write to the unit failed: logged, the result text becomes result (when
    // given, and not stopped). Returns false.
    bool WriteFailed(const wxChar* result = nullptr);
    void SetResult(const wxString& text);
    bool Stopped() const;

    CUpgradeSetup& m_setup;
    CLoadFeedback& m_feedback;
    std::unique_ptr<CPatientLink> m_link; // over m_setup.m_port
};

// The main MCU's firmware load: the unit's side is its main firmware (which
// hands over to the MCU loader), the MCU's serial boot ROM (recovery) and the
// MCU loader itself, which takes the image in 1024-byte blocks and answers
// each with "OK" and the whole with its CRC-32.
#include "CMainMcuProgrammer.h"

#include "CComPort.h"
#include "CMainMcuFeedback.h"
#include "CPatientLink.h"
#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "LoaderImages.h"
#include "LogText.h"
#include "NameTables.h"
#include "SettingsBackup.h"
#include "UnitProtocol.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

namespace
{
// The MCU loader's receive buffer holds 8 blocks of 1024 bytes; each block is
// acknowledged with "OK", and each acknowledgement may take this long while
// the loader writes its flash.
constexpr unsigned kBlockSize = 1024;
constexpr unsigned kWindowBlocks = 8;
constexpr int kAckTimeoutMs = 10000;
constexpr int kChecksumTimeoutMs = 10000;
const unsigned char kAck[2] = {'O', 'K'};

// The boot ROM talks at 9600 bit/s until told 0xB4; everything else at 115200.
constexpr int kRomBaud = 9600;
constexpr int kFastBaud = 115200;
constexpr int kRomReplyMs = 1000;
constexpr int kRomSyncFillers = 16;
constexpr int kRomFillerPauseMs = 20;
constexpr int kRomBaudPauseMs = 100;
constexpr int kRomDownloadPauseMs = 200;
constexpr int kRomStatusReadMax = 256;
// Boot ROM commands (single bytes).
constexpr int kRomFiller = 0x00;
constexpr int kRom9600 = 0xB0;
constexpr int kRom115200 = 0xB4;
constexpr int kRomVersion = 0xFB;
constexpr int kRomReadStatus = 0x70;
constexpr int kRomVersionLength = 8;
// SRD bit 7: ready. SRD1 bits 3 and 2: the ID code was verified.
constexpr unsigned kSrdReady = 0x80;
constexpr unsigned kSrd1IdVerified = 0x0C;

constexpr int kModelLineMs = 1000;
constexpr int kQueryMs = 500;
constexpr int kBreakMs = 50;
constexpr int kSettleMs = 2000;
constexpr int kAfterRestoreMs = 1000;

// A running main firmware names its model: any model the program knows.
wxString ModelLinePattern()
{
    wxString names;
    for (int i = 0; i < MODEL_COUNT; ++i)
        names += (i == 0 ? wxString() : wxString(wxS("|"))) + ModelNames[i];
    return wxS("^Main\\.Model=(") + names + wxS(")$");
}

// Received bytes as text, one character per byte.
wxString BytesText(const unsigned char* bytes, int length)
{
    wxString text;
    for (int i = 0; i < length; ++i)
        text += wxUniChar(static_cast<unsigned>(bytes[i]));
    return text;
}
} // namespace

CMainMcuProgrammer::CMainMcuProgrammer(CUpgradeSetup& setup, CMainMcuFeedback& feedback)
    : m_setup(setup), m_feedback(feedback),
      m_link(std::make_unique<CPatientLink>(*setup.m_port,
                                            [&feedback] { return feedback.ShouldStop(); }))
{
}

CMainMcuProgrammer::~CMainMcuProgrammer() = default;

bool CMainMcuProgrammer::Stopped() const
{
    return m_feedback.ShouldStop();
}

void CMainMcuProgrammer::SetResult(const wxString& text)
{
    if (!Stopped())
        m_setup.m_moduleResult[MODULE_MAIN] = text;
}

CMainMcuProgrammer::Outcome CMainMcuProgrammer::Run()
{
    if (!m_setup.m_restoreSettingsFile.empty() && !m_setup.m_recoveryMode)
        return RestoreFromFile();

    bool ok = false;
    if (m_setup.m_recoveryMode)
    {
        // Detection left the boot ROM synchronised at 9600 bit/s.
        wxLogMessage("start main recover");
        ok = RunRenesasLoader();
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
        ok = DoUpgrade();
    }

    while (!ok)
    {
        if (Stopped())
            return Outcome::Stopped;
        const bool retry = m_feedback.AskPowerCycleRetry();
        if (Stopped())
            return Outcome::Stopped;
        if (!retry)
        {
            wxLogMessage("retry canceled");
            return Outcome::Cancelled;
        }
        wxLogMessage("retry selected");
        ok = RetryAfterPowerCycle();
    }
    if (Stopped())
        return Outcome::Stopped;
    m_setup.m_mainLoaded = true;

    if (!Settle())
        return Outcome::Stopped;
    if (!m_setup.m_recoveryMode && !m_setup.m_fast)
    {
        // A new main image starts with factory settings: the user's go back.
        m_feedback.ShowStatus(_("Restoring user settings..."));
        if (!RestoreSettings())
            return Outcome::Stopped;
        if (!m_link->Pause(kAfterRestoreMs))
            return Outcome::Stopped;
    }
    return Outcome::Loaded;
}

CMainMcuProgrammer::Outcome CMainMcuProgrammer::SaveSettings()
{
    CComPort& port = *m_setup.m_port;
    CUnitSettings& settings = m_setup.m_settings;
    const wxString& version = m_setup.m_detected.m_mainVersion;

    // A run from a module file skips the detection that reads the serial
    // number; the backup file is named after it. Asked before the settings,
    // whose lines the wait for its answer would pass over.
    if (m_setup.m_programFromFile && m_setup.m_serialNumber.empty())
    {
        m_setup.m_serialNumber = UnitProtocol::QueryValue(port, wxS("Main.Serial"), kQueryMs);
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
    BackUpSettings();
    return Outcome::Loaded;
}

void CMainMcuProgrammer::BackUpSettings()
{
    SettingsBackupHeader header;
    header.model = m_setup.m_detected.m_model;
    header.serialNumber = m_setup.m_serialNumber;
    header.mainVersion = m_setup.m_detected.m_mainVersion;
    // Its failure is logged there and never stops the load.
    m_setup.m_settingsBackupFile = SettingsBackup::Write(m_setup.m_settings, header);
}

bool CMainMcuProgrammer::RestoreSettings()
{
    const int confirmed =
        m_setup.m_settings.RestoreToUnit(*m_setup.m_port, m_feedback, m_setup.m_logSettings);
    if (Stopped())
        return false;
    m_setup.m_settingsToRestore = static_cast<int>(m_setup.m_settings.GetReportedCount());
    m_setup.m_settingsConfirmed = confirmed;
    return true;
}

CMainMcuProgrammer::Outcome CMainMcuProgrammer::RestoreFromFile()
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
    if (Stopped())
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

bool CMainMcuProgrammer::WriteFailed(const wxChar* result)
{
    if (Stopped())
        return false;
    // The port is gone (an adapter unplugged) or the unit stopped reading: the
    // attempt cannot go on, and waiting for answers would only take longer.
    wxLogMessage("writing to the unit failed");
    if (result != nullptr)
        SetResult(result);
    return false;
}

bool CMainMcuProgrammer::Settle()
{
    // A break takes the unit out of the loader; its main firmware is back
    // within the pause. What came meanwhile belongs to no reply.
    m_setup.m_port->SendBreak(kBreakMs);
    if (!m_link->Pause(kSettleMs))
        return false;
    m_setup.m_port->Purge();
    return true;
}

bool CMainMcuProgrammer::DoUpgrade()
{
    if (UnitProtocol::DownloadBootLoader(*m_setup.m_port, McuLoaderImage,
                                         static_cast<int>(McuLoaderImageSize),
                                         wxS("^Main\\.Upgrade=MCU$")))
        return SendMainImage();
    SetResult(LoadResults::kError);
    return false;
}

bool CMainMcuProgrammer::SendMainImage()
{
    CComPort& port = *m_setup.m_port;
    const uint32_t size = m_setup.m_mcuData.GetImageSize(0);
    const unsigned char* data =
        static_cast<const unsigned char*>(m_setup.m_mcuData.GetImageData(0));
    if (data == nullptr || size == 0)
    {
        wxLogMessage("no main firmware image for this build");
        SetResult(LoadResults::kError);
        return false;
    }

    // The loader writes the flash from the top down: the last kilobyte goes
    // first, bytes 0 to 1023 last. It holds 8 blocks; each "OK" frees one.
    const uint32_t blocks = (size + kBlockSize - 1) / kBlockSize;
    uint32_t outstanding = 0;
    uint32_t acknowledged = 0;
    auto takeAck = [&]
    {
        if (!m_link->Expect(kAck, 2, kAckTimeoutMs))
            return false;
        --outstanding;
        ++acknowledged;
        m_feedback.TransferProgress(std::min<uint64_t>(uint64_t(acknowledged) * kBlockSize, size),
                                    size);
        return true;
    };
    auto programmingError = [&]
    {
        m_feedback.TransferEnded();
        if (Stopped())
            return false;
        wxLogMessage("programming error");
        SetResult(LoadResults::kProgramError);
        return false;
    };

    m_feedback.TransferStarted();
    for (uint32_t k = 0; k < blocks; ++k)
    {
        m_feedback.SetProgress(static_cast<int>(uint64_t(k) * 102400u / size));
        if (outstanding >= kWindowBlocks && !takeAck())
            return programmingError();
        const uint32_t end = size - k * kBlockSize;
        const uint32_t start = end > kBlockSize ? end - kBlockSize : 0;
        if (!port.Write(data + start, static_cast<int>(end - start)))
        {
            WriteFailed();
            return programmingError();
        }
        ++outstanding;
    }
    while (outstanding > 0)
        if (!takeAck())
            return programmingError();
    m_feedback.TransferEnded();
    wxLogMessage("program OK");

    // The loader answers with the CRC-32 of what it received, most significant byte first.
    unsigned char reply[4];
    bool same = false;
    if (m_link->Read(reply, 4, nullptr, kChecksumTimeoutMs))
    {
        const uint32_t received = (uint32_t(reply[0]) << 24) | (uint32_t(reply[1]) << 16) |
                                  (uint32_t(reply[2]) << 8) | uint32_t(reply[3]);
        same = received == Crc32(data, static_cast<int>(size));
    }
    else if (!Stopped())
        wxLogMessage("timeout reading checksum");
    if (Stopped())
        return false;
    if (!same)
    {
        wxLogMessage("checksum error");
        SetResult(LoadResults::kChecksumError);
        return false;
    }
    wxLogMessage("checksum OK");
    wxLogMessage("main upgrade completed successfully");
    SetResult(LoadResults::kProgramOk);
    m_feedback.ShowStatus(_("Main Firmware Loaded Successfully"));
    m_feedback.SetProgress(100);
    return true;
}

bool CMainMcuProgrammer::RunRenesasLoader()
{
    CComPort& port = *m_setup.m_port;

    if (!port.WriteByte(kRomVersion))
        return WriteFailed(LoadResults::kError);
    unsigned char version[kRomVersionLength];
    int got = 0;
    m_link->Read(version, kRomVersionLength, &got, kRomReplyMs);
    if (Stopped())
        return false;
    if (got == kRomVersionLength)
        wxLogMessage("Renesas boot loader version: %s", LogText(BytesText(version, got)));
    else
        wxLogMessage("could not determine Renesas boot loader version");

    if (!port.WriteByte(kRom115200))
        return WriteFailed(LoadResults::kError);
    if (!m_link->ExpectByte(kRom115200, kRomReplyMs))
    {
        if (Stopped())
            return false;
        wxLogMessage("error setting boot loader to 115200");
        SetResult(LoadResults::kError);
        return false;
    }
    port.SetBaudRate(kFastBaud);

    // Unlock: the ID code at 0x0FFFDF; the status then says whether it matched.
    if (!port.Write(RenesasIdCheckCommand, static_cast<int>(RenesasIdCheckCommandSize)) ||
        !port.WriteByte(kRomReadStatus))
        return WriteFailed(LoadResults::kError);
    unsigned char status[2] = {0, 0};
    got = 0;
    m_link->Read(status, 2, &got, kRomReplyMs);
    if (Stopped())
        return false;
    if (got != 2 || (status[0] & kSrdReady) == 0 ||
        (status[1] & kSrd1IdVerified) != kSrd1IdVerified)
    {
        wxLogMessage("read invalid boot loader status: %02X %02X", status[0], status[1]);
        SetResult(LoadResults::kError);
        return false;
    }

    // The RAM program runs at once and takes the MCU loader, which announces itself.
    if (!port.Write(RenesasDownloadCommand, static_cast<int>(RenesasDownloadCommandSize)))
        return WriteFailed(LoadResults::kError);
    if (!m_link->Pause(kRomDownloadPauseMs))
        return false;
    if (!port.Write(McuLoaderImage, static_cast<int>(McuLoaderImageSize)))
        return WriteFailed(LoadResults::kError);
    if (port.WaitFor(wxS("^Main.Upgrade=MCU$"), true, kModelLineMs))
    {
        wxLogMessage("download boot loader OK");
        return SendMainImage();
    }
    if (Stopped())
        return false;
    wxLogMessage("download boot loader error");
    SetResult(LoadResults::kError);
    return false;
}

bool CMainMcuProgrammer::SyncRenesasLoader()
{
    CComPort& port = *m_setup.m_port;
    port.SetBaudRate(kRomBaud);
    port.Purge();
    // The boot ROM counts 16 fillers before it takes a speed command.
    // A write that fails means no boot ROM can be reached this way.
    for (int i = 0; i < kRomSyncFillers; ++i)
    {
        if (!port.WriteByte(kRomFiller))
            return false;
        if (!m_link->Pause(kRomFillerPauseMs))
            return false;
    }
    if (!port.WriteByte(kRom9600))
        return false;
    if (!m_link->Pause(kRomBaudPauseMs))
        return false;
    if (!m_link->ExpectByte(kRom9600, 0))
        return false;
    // A boot ROM answers the status command with exactly SRD and SRD1.
    if (!port.WriteByte(kRomReadStatus))
        return false;
    unsigned char status[kRomStatusReadMax];
    int got = 0;
    m_link->Read(status, kRomStatusReadMax, &got, kRomReplyMs);
    if (Stopped() || got != 2 || (status[0] & kSrdReady) == 0)
        return false;
    wxLogMessage("synced with Renesas boot loader");
    return true;
}

bool CMainMcuProgrammer::RetryAfterPowerCycle()
{
    if (SyncRenesasLoader())
        return RunRenesasLoader();
    if (Stopped())
        return false;

    // No boot ROM: the main firmware should be back and name its model.
    CComPort& port = *m_setup.m_port;
    port.SetBaudRate(kFastBaud);
    if (!port.WriteCommand(wxS("Main.Model?")))
        return WriteFailed(LoadResults::kError);
    if (port.WaitFor(ModelLinePattern(), true, kModelLineMs))
    {
        const wxString version = UnitProtocol::QueryValue(port, wxS("Main.Version"), kQueryMs);
        if (Stopped())
            return false;
        m_setup.m_detected.m_mainVersion = version;
        wxLogMessage("main version found: %s", LogText(version));
        return DoUpgrade();
    }
    if (Stopped())
        return false;
    SetResult(LoadResults::kError);
    return false;
}

// The main MCU's firmware load: the unit's side is its main firmware (which
// hands over to the MCU loader), the MCU's serial boot ROM (recovery) and the
// MCU loader itself, which takes the image in 1024-byte blocks and answers
// each with "OK" and the whole with its CRC-32.
#include "CMainMcuProgrammer.h"

#include "CBootRom.h"
#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CPatientLink.h"
#include "CUpgradeSetup.h"
#include "LoadResults.h"
#include "LoaderImages.h"
#include "LogText.h"
#include "NameTables.h"
#include "UnitProtocol.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace
{
// The MCU loader's receive buffer holds 8 blocks of 1024 bytes; each block is
// acknowledged with "OK", and each acknowledgement may take this long while
// the loader writes its flash.
constexpr unsigned kBlockSize = 1024;
constexpr unsigned kWindowBlocks = 8;
constexpr int kAckTimeoutMs = 10000;
constexpr int kChecksumTimeoutMs = 10000;

// The boot ROM talks at 9600 bit/s (CBootRom) until told 0xB4; everything
// else at UnitProtocol::kLinkRate.
constexpr int kRomReplyMs = 1000;
constexpr int kRomDownloadPauseMs = 200;
// Boot ROM commands (single bytes).
constexpr int kRom115200 = 0xB4;
constexpr int kRomVersion = 0xFB;
constexpr int kRomReadStatus = CBootRom::kReadStatus;
constexpr int kRomVersionLength = 8;
// SRD bit 7: ready (CBootRom). SRD1 bits 3 and 2: the ID code was verified.
constexpr unsigned kSrdReady = CBootRom::kSrdReady;
constexpr unsigned kSrd1IdVerified = 0x0C;

constexpr int kModelLineMs = 1000;
constexpr int kQueryMs = 500;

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

CMainMcuProgrammer::CMainMcuProgrammer(CUpgradeSetup& setup, CLoadFeedback& feedback)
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

bool CMainMcuProgrammer::Load(wxString& result)
{
    const bool loaded = m_setup.m_recoveryMode ? RunRenesasLoader() : DoUpgrade();
    result = m_setup.m_moduleResult[MODULE_MAIN];
    return loaded;
}

bool CMainMcuProgrammer::DoUpgrade()
{
    if (!m_feedback.MayBegin(UnitChange::LoaderHandOver))
        return false;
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

    // Until the first block the main firmware is whole: a stop here leaves it
    // running once the loader gives up waiting.
    if (!m_feedback.MayBegin(UnitChange::FirstBlock))
        return false;
    // The loader writes the flash from the top down: the last kilobyte goes
    // first, bytes 0 to 1023 last. It holds 8 blocks; each "OK" frees one.
    m_feedback.TransferStarted();
    bool writeFailed = false;
    const bool sent = UnitProtocol::SendBlocks(
        port, data, size, kBlockSize, kWindowBlocks * kBlockSize, kAckTimeoutMs, &m_feedback,
        UnitProtocol::BlockOrder::LastToFirst, &writeFailed);
    m_feedback.TransferEnded();
    if (!sent)
    {
        if (writeFailed)
            WriteFailed();
        if (Stopped())
            return false;
        wxLogMessage("programming error");
        SetResult(LoadResults::kProgramError);
        return false;
    }
    wxLogMessage("program OK");

    // The loader answers with the CRC-32 of what it received, most significant byte first.
    const bool same = UnitProtocol::VerifyChecksum(*m_link, Crc32(data, static_cast<int>(size)),
                                                   kChecksumTimeoutMs);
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
    port.SetBaudRate(UnitProtocol::kLinkRate);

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
    if (!m_feedback.MayBegin(UnitChange::LoaderHandOver))
        return false;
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
    return CBootRom::Sync(*m_link);
}

bool CMainMcuProgrammer::RetryAfterPowerCycle()
{
    if (SyncRenesasLoader())
        return RunRenesasLoader();
    if (Stopped())
        return false;

    // No boot ROM: the main firmware should be back and name its model.
    CComPort& port = *m_setup.m_port;
    port.SetBaudRate(UnitProtocol::kLinkRate);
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

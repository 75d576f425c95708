// The ZN782 board's load: the loader, the start byte, the whole image in
// acknowledged blocks, one CRC-32 over it.
#include "CZN782Programmer.h"

#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CUpgradeDataZN782.h"
#include "LoadResults.h"
#include "LoaderImages.h"
#include "UnitProtocol.h"
#include "VideoTransfer.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace
{
const wxChar* const kZN782ReadyPattern = wxS("^Main\\.Upgrade=ZN782$");
// The board's CRC of the image comes within this time after the last block.
constexpr int kZN782ChecksumTimeoutMs = 10000;
} // namespace

bool CZN782Programmer::Load(wxString& result)
{
    const uint32_t size = m_data.GetImageSize(0);
    const unsigned char* image = static_cast<const unsigned char*>(m_data.GetImageData(0));
    wxLogMessage("start HX400 upgrade");
    if (!m_feedback.MayBegin(UnitChange::LoaderHandOver))
        return false;
    if (!UnitProtocol::DownloadBootLoader(m_port, ZN782LoaderImage, ZN782LoaderImageSize,
                                          kZN782ReadyPattern))
    {
        result = LoadResults::kError;
        return false;
    }

    // The start byte puts the loader into program mode; it says "OK" when it
    // is ready for the first block.
    if (!m_feedback.MayBegin(UnitChange::FirstBlock))
        return false;
    if (!m_port.WriteByte(0x00) || !m_port.Expect("OK", 2, VideoTransfer::kStartTimeoutMs))
    {
        wxLogMessage("error initiating program mode");
        result = LoadResults::kError;
        return false;
    }

    m_feedback.TransferStarted();
    const bool sent = !m_feedback.ShouldStop() &&
                      UnitProtocol::SendBlocks(m_port, image, size, VideoTransfer::kBlockSize,
                                               VideoTransfer::kWindowBytes,
                                               VideoTransfer::kAckTimeoutMs, &m_feedback);
    m_feedback.TransferEnded();
    if (!sent)
    {
        wxLogMessage("programming error");
        result = LoadResults::kProgramError;
        return false;
    }

    wxLogMessage("program OK");
    if (!UnitProtocol::VerifyChecksum(m_port, Crc32(image, static_cast<int>(size)),
                                      kZN782ChecksumTimeoutMs))
    {
        wxLogMessage("checksum error");
        result = LoadResults::kChecksumError;
        return false;
    }
    wxLogMessage("checksum OK");
    wxLogMessage("HX400 upgrade completed successfully");
    result = LoadResults::kProgramOk;
    m_feedback.ShowLoaded(_("Video Firmware Loaded Successfully"), 100);
    return true;
}

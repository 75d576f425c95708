// The ZN782M board's load: the loader, the board's sector CRCs, the map of
// sectors that differ, those sectors back to back, and the CRCs again.
#include "CZN782MProgrammer.h"

#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CUpgradeDataZN782M.h"
#include "FirmwareImages.h"
#include "LoadResults.h"
#include "LoaderImages.h"
#include "UnitProtocol.h"
#include "VideoTransfer.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstring>
#include <new>

namespace
{
const wxChar* const kZN782MReadyPattern = wxS("^Main\\.Upgrade=ZN782M$");
// Each sector CRC comes within this time of the one before.
constexpr int kSectorCrcTimeoutMs = 5000;
} // namespace

uint32_t CZN782MProgrammer::SectorCrc(const unsigned char* image, unsigned sector)
{
    return Crc32(image + static_cast<size_t>(sector) * ZN782MSectorSize,
                 static_cast<int>(ZN782MSectorSize));
}

std::unique_ptr<unsigned char[]> CZN782MProgrammer::AllocateSectorBuffer(size_t bytes)
{
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
}

bool CZN782MProgrammer::Load(wxString& result)
{
    const unsigned char* image = static_cast<const unsigned char*>(m_data.GetImageData(0));
    wxLogMessage("start HX450 upgrade");
    if (!m_feedback.MayBegin(UnitChange::LoaderHandOver))
        return false;
    if (!UnitProtocol::DownloadBootLoader(m_port, ZN782MLoaderImage, ZN782MLoaderImageSize,
                                          kZN782MReadyPattern))
    {
        result = LoadResults::kError;
        return false;
    }

    // The start byte makes the loader report what its flash holds now.
    const bool started = m_port.WriteByte(0x00);
    unsigned char map[ZN782MSectorCount];
    unsigned changed = 0;
    for (unsigned s = 0; s < ZN782MSectorCount; ++s)
    {
        uint32_t boardCrc = 0;
        if (!started || m_feedback.ShouldStop() ||
            !UnitProtocol::ReadUInt32(m_port, boardCrc, kSectorCrcTimeoutMs))
        {
            wxLogMessage("error reading current checksums");
            result = LoadResults::kError;
            return false;
        }
        map[s] = boardCrc == SectorCrc(image, s) ? 0 : 1;
        changed += map[s];
    }
    wxLogMessage("%u sector(s) to program", changed);

    // The sector map starts the transfer: the marked sectors are erased.
    if (!m_feedback.MayBegin(UnitChange::FirstBlock))
        return false;
    if (!m_port.Write(map, static_cast<int>(ZN782MSectorCount)) ||
        !m_port.Expect("OK", 2, VideoTransfer::kStartTimeoutMs))
    {
        wxLogMessage("error initiating program mode");
        result = LoadResults::kError;
        return false;
    }

    // The marked sectors leave as one stream, so the acknowledgement window
    // stays full across sector boundaries.
    std::unique_ptr<unsigned char[]> buffer = AllocateSectorBuffer(ZN782MImageSize);
    if (!buffer)
    {
        wxLogMessage("memory allocation error");
        result = LoadResults::kError;
        return false;
    }
    size_t length = 0;
    for (unsigned s = 0; s < ZN782MSectorCount; ++s)
        if (map[s] != 0)
        {
            std::memcpy(buffer.get() + length, image + static_cast<size_t>(s) * ZN782MSectorSize,
                        ZN782MSectorSize);
            length += ZN782MSectorSize;
        }

    m_feedback.TransferStarted();
    const bool sent =
        !m_feedback.ShouldStop() &&
        UnitProtocol::SendBlocks(m_port, buffer.get(), static_cast<unsigned>(length),
                                 VideoTransfer::kBlockSize, VideoTransfer::kWindowBytes,
                                 VideoTransfer::kAckTimeoutMs, &m_feedback);
    m_feedback.TransferEnded();
    buffer.reset();
    if (!sent)
    {
        wxLogMessage("programming error");
        result = LoadResults::kProgramError;
        return false;
    }
    wxLogMessage("program OK");

    // Every sector, written or kept, must now hold the image.
    for (unsigned s = 0; s < ZN782MSectorCount; ++s)
    {
        uint32_t boardCrc = 0;
        if (m_feedback.ShouldStop() ||
            !UnitProtocol::ReadUInt32(m_port, boardCrc, kSectorCrcTimeoutMs) ||
            boardCrc != SectorCrc(image, s))
        {
            wxLogMessage("checksum error");
            result = LoadResults::kChecksumError;
            return false;
        }
    }
    wxLogMessage("checksums OK");
    wxLogMessage("HX450 upgrade completed successfully");
    result = LoadResults::kProgramOk;
    m_feedback.ShowLoaded(_("Video Firmware Loaded Successfully"), 100);
    return true;
}

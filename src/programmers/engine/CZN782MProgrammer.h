#pragma once

// One attempt at loading the ZN782M video board (HX420, HX450), window-free.
//
// The board's flash image is 112 sectors of 64 KiB, and only the sectors that
// differ go across:
//   - the loader (DownloadBootLoader) gets the start byte 0x00 and reports the
//     CRC-32 of each of its 112 sectors (4 bytes each, most significant first,
//     each within 5000 ms);
//   - the program answers with a 112-byte sector map (1: the sector follows,
//     0: the board keeps it), in one write, and the loader says "OK" within
//     1000 ms (also when no sector is marked);
//   - the marked sectors go across in sector order, back to back, in blocks of
//     128 bytes, each acknowledged by "OK" within 10000 ms, at most 64 blocks
//     unacknowledged (UnitProtocol::SendBlocks);
//   - the loader reports the 112 sector CRCs again; every one must match.
// So an image already on the board costs the CRCs twice and no sector data.
//
// Log lines: "start HX450 upgrade", "error reading current checksums", "%u
// sector(s) to program", "error initiating program mode", "memory allocation
// error", "programming error", "program OK", "checksum error", "checksums OK",
// "HX450 upgrade completed successfully" (and those of UnitProtocol.h).
//
// Holds references only: the port (open), the catalogue and the feedback must
// outlive it. One thread (the video step's worker).

#include "CModuleProgrammer.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class CComPort;
class CLoadFeedback;
class CUpgradeDataZN782M;

class CZN782MProgrammer : public CModuleProgrammer
{
public:
    CZN782MProgrammer(CComPort& port, CUpgradeDataZN782M& data, CLoadFeedback& feedback)
        : m_port(port), m_data(data), m_feedback(feedback)
    {
    }
    ~CZN782MProgrammer() override = default;
    CZN782MProgrammer(const CZN782MProgrammer&) = delete;
    CZN782MProgrammer& operator=(const CZN782MProgrammer&) = delete;

    // One attempt. True when the marked sectors went across and all 112 CRCs
    // came back equal to the image's. result gets the summary text: "Program
    // OK", "Error" (loader not started, a current CRC missing, no "OK" after
    // the map, no memory for the sectors), "Program Error" (a block not
    // acknowledged) or "Checksum Error" (a final CRC missing or different).
    bool Load(wxString& result) override;

    // CRC-32 of sector of image (7,340,032 bytes).
    static uint32_t SectorCrc(const unsigned char* image, unsigned sector);

protected:
    // The buffer that gathers the marked sectors: bytes long, or null when the
    // memory is not there. Never throws (std::nothrow).
    virtual std::unique_ptr<unsigned char[]> AllocateSectorBuffer(size_t bytes);

private:
    CComPort& m_port;
    CUpgradeDataZN782M& m_data;
    CLoadFeedback& m_feedback;
};

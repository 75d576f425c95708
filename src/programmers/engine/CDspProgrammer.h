#pragma once

// One attempt at loading the DSP board's firmware, window-free.
//
// The running main firmware takes the DSP loader (DownloadBootLoader). The
// loader then gets one byte saying which DSPs to program (bit 0 the master,
// bit 1 the slave), and for each image in turn: it sends "OK", takes the word
// count (4 bytes) and the words (4 bytes each), all most significant byte
// first, at line speed without acknowledgements. After the last image it
// writes its flash (the catalogue's burn time T) and then reports one checksum
// per image, each within 2 x T: the sum of the image's words modulo 2^32, or
// 0xABCD1234 when that sum is 0.
//
// The gauge has one phase per image and a last one that glides over T while
// the flash is written (weights from the catalogue). Log lines: "start DSP
// upgrade", "%u image(s) to download", "download OK image %u" / "download
// error image %u", "checksum OK image %u" / "checksum error image %u", "DSP
// upgrade completed successfully" (and those of the hand-over and checksum
// reads, UnitProtocol.h).
//
// Holds references only: the port (open), the catalogue and the feedback must
// outlive it. One thread (the DSP step's worker).

#include "CModuleProgrammer.h"

#include <wx/string.h>

#include <cstdint>

class CComPort;
class CLoadFeedback;
class CUpgradeDataDSP;

class CDspProgrammer : public CModuleProgrammer
{
public:
    CDspProgrammer(CComPort& port, const CUpgradeDataDSP& data, CLoadFeedback& feedback)
        : m_port(port), m_data(data), m_feedback(feedback)
    {
    }

    // One attempt. True when every image went across and every checksum came
    // back equal. result gets the summary text: "Program OK", "Error" (the
    // loader was not started, or there is no image), "Program Error" (a
    // loader's "OK" before an image missed its 3000 ms, or the port did not
    // take a write of the mask or an image) or "Checksum Error".
    bool Load(wxString& result) override;

    // The checksum the loader reports for these words (see above).
    static uint32_t Checksum(const uint32_t* words, uint32_t count);

    // Words per write; the gauge moves before each.
    static constexpr uint32_t kChunkWords = 256;

private:
    // Waits for the loader's "OK", sends the count and the words in chunks,
    // reporting the bytes written after done bytes of total. checksum gets the
    // words' checksum. False when the "OK" did not come, a write failed, or the
    // user left.
    bool SendImage(const uint32_t* words, uint32_t count, uint32_t& checksum, uint64_t done,
                   uint64_t total);

    CComPort& m_port;
    const CUpgradeDataDSP& m_data;
    CLoadFeedback& m_feedback;
};

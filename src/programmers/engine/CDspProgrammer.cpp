// The DSP board's load: the loader, the download mask, the images as 32-bit
// words, and one checksum per image once the loader has written its flash.
#include "CDspProgrammer.h"

#include "CComPort.h"
#include "CLoadFeedback.h"
#include "CUpgradeDataDSP.h"
#include "LoadResults.h"
#include "LoaderImages.h"
#include "UnitProtocol.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

namespace
{
// The loader announces itself with this line once the main firmware has
// started it.
const wxChar* const kDspReadyPattern = wxS("^Main\\.Upgrade=DSP$");
// The loader says "OK" within this time before each image.
constexpr int kImageReadyTimeoutMs = 3000;
// A loader's checksum is 0 only when it stands for "nothing": a real sum of 0
// is reported as this value instead.
constexpr uint32_t kZeroSumChecksum = 0xABCD1234u;

void PutBigEndian(uint32_t value, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}
} // namespace

uint32_t CDspProgrammer::Checksum(const uint32_t* words, uint32_t count)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += words[i];
    return sum == 0 ? kZeroSumChecksum : sum;
}

bool CDspProgrammer::Load(wxString& result)
{
    wxLogMessage("start DSP upgrade");
    if (!m_feedback.MayBegin(UnitChange::LoaderHandOver))
        return false;
    if (!UnitProtocol::DownloadBootLoader(m_port, DspLoaderImage, DspLoaderImageSize,
                                          kDspReadyPattern))
    {
        result = LoadResults::kError;
        return false;
    }

    const int images = m_data.GetImageCount();
    wxLogMessage("%u image(s) to download", static_cast<unsigned>(std::max(images, 0)));
    const double* weights = m_data.GetProgressWeights();
    if (images < 1 || images > 2 || weights == nullptr)
    {
        // Nothing to send (no catalogue row and no file image): the loader
        // gives up by itself when no mask comes.
        result = LoadResults::kError;
        return false;
    }
    // One phase per image, then the flash write.
    m_feedback.SetPhases(weights, images + 1);

    // The mask starts the transfer: from it on the board's flash is written.
    if (!m_feedback.MayBegin(UnitChange::FirstBlock))
        return false;
    // A mask the port did not take fails the first image: the loader waits
    // for it before its first "OK".
    if (!m_port.WriteByte(m_data.GetDownloadMask()))
    {
        wxLogMessage("download error image 1");
        result = LoadResults::kProgramError;
        return false;
    }

    uint64_t total = 0;
    for (int i = 0; i < images; ++i)
        total += 4 + 4 * static_cast<uint64_t>(m_data.GetImageSize(i));
    uint32_t checksums[2] = {0, 0};
    uint64_t done = 0;
    m_feedback.TransferStarted();
    for (int i = 0; i < images; ++i)
    {
        m_feedback.SetPhase(i);
        const uint32_t words = m_data.GetImageSize(i);
        if (!SendImage(m_data.GetImageWords(i), words, checksums[i], done, total))
        {
            m_feedback.TransferEnded();
            wxLogMessage("download error image %u", static_cast<unsigned>(i + 1));
            result = LoadResults::kProgramError;
            return false;
        }
        done += 4 + 4 * static_cast<uint64_t>(words);
        wxLogMessage("download OK image %u", static_cast<unsigned>(i + 1));
    }
    m_feedback.TransferEnded();

    // The loader writes its flash now and answers only when it is done; the
    // bar glides through the expected time and then rests at its end.
    const int burnMs = m_data.GetBurnTime();
    m_feedback.SetPhase(images);
    m_feedback.Glide(100, burnMs);
    for (int j = 0; j < images; ++j)
    {
        if (m_feedback.ShouldStop() ||
            !UnitProtocol::VerifyChecksum(m_port, checksums[j], 2 * burnMs))
        {
            wxLogMessage("checksum error image %u", static_cast<unsigned>(j + 1));
            result = LoadResults::kChecksumError;
            return false;
        }
        wxLogMessage("checksum OK image %u", static_cast<unsigned>(j + 1));
    }

    wxLogMessage("DSP upgrade completed successfully");
    result = LoadResults::kProgramOk;
    m_feedback.ShowLoaded(_("DSP Firmware Loaded Successfully"), -1);
    return true;
}

bool CDspProgrammer::SendImage(const uint32_t* words, uint32_t count, uint32_t& checksum,
                               uint64_t done, uint64_t total)
{
    checksum = 0;
    if (m_feedback.ShouldStop() || !m_port.Expect("OK", 2, kImageReadyTimeoutMs))
        return false;
    unsigned char countBytes[4];
    PutBigEndian(count, countBytes);
    if (!m_port.Write(countBytes, 4))
        return false;
    done += 4;

    // The loader takes the words at line speed without acknowledging them; a
    // byte lost on the line shows later as a missing or wrong checksum. A write
    // the port does not take (a peer that stopped reading) ends the image at
    // once rather than after every chunk's own write bound.
    unsigned char chunk[kChunkWords * 4];
    uint32_t sent = 0;
    while (sent < count)
    {
        if (m_feedback.ShouldStop())
            return false;
        m_feedback.SetProgress(static_cast<int>(static_cast<uint64_t>(sent) * 100u / count));
        const uint32_t n = std::min(kChunkWords, count - sent);
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t word = words[sent + k];
            checksum += word;
            PutBigEndian(word, chunk + 4 * k);
        }
        if (!m_port.Write(chunk, static_cast<int>(4 * n)))
            return false;
        sent += n;
        done += 4 * static_cast<uint64_t>(n);
        m_feedback.SetBytesAcknowledged(done, total);
    }
    if (checksum == 0)
        checksum = kZeroSumChecksum;
    return true;
}

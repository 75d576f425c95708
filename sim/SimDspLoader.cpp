/*
 * Receives up to two DSP images, announced by a mask byte, as 32-bit words, then waits out the
 * flash time and reports the checksums. OnData() goes from Mask to Count and Words, back through
 * StartImage() for a second image, and ends in Burning, where OnTick() sends the checksums and
 * finishes.
 */
#include "SimDspLoader.h"

#include "SimUnitCore.h"

SimDspLoader::SimDspLoader(SimUnitCore& unit) : SimLoader(unit, "DSP") {}

void SimDspLoader::StartImage()
{
    m_state = State::Count;
    m_value = 0;
    m_valueBytes = 0;
    SendOk(false); // ready for this image
}

void SimDspLoader::OnData(uint8_t byte)
{
    switch (m_state)
    {
    case State::Mask:
        // Bits 0 and 1 each stand for one image: 0x03 gives 2, 0x02 gives 1, and the other bits do
        // not count.
        m_images = ((byte & 1) != 0) + ((byte & 2) != 0);
        m_unit.Log("dsp_mask", {{"mask", byte}, {"images", m_images}});
        if (m_images == 0)
        {
            Finish("done");
            return;
        }
        StartImage();
        return;
    case State::Count:
    case State::Words:
        // High byte first: 00 00 01 00 becomes 256.
        m_value = (m_value << 8) | byte;
        if (++m_valueBytes < 4)
            return;
        m_valueBytes = 0;
        if (m_state == State::Count)
        {
            m_words = m_value;
            m_wordsDone = 0;
            m_sum = 0;
            m_value = 0;
            if (m_words > kMaxWords)
            {
                m_unit.Log("fault", {{"name", "dsp_count"}, {"words", m_words}});
                Finish("error");
                return;
            }
            m_state = State::Words;
            // An image of 0 words is complete at once; waiting for a word would take the next
            // bytes for its data.
            if (m_words > 0)
                return;
        }
        else
        {
            m_sum += m_value;
            m_value = 0;
            if (++m_wordsDone < m_words)
                return;
        }
        // Image complete.
        {
            const uint32_t checksum = m_sum == 0 ? 0xABCD1234u : m_sum;
            m_checksums.push_back(checksum);
            m_unit.Log("dsp_image", {{"n", m_image},
                                     {"words", m_words},
                                     {"checksum", checksum},
                                     {"hex", SimEventLog::Hex32(checksum)}});
        }
        if (++m_image < m_images)
        {
            StartImage();
            return;
        }
        m_state = State::Burning;
        m_burnEndMs = m_unit.NowMs() + m_unit.Scenario().dspBurnMs;
        // Called directly so that a burn time of 0 finishes now and not at the next tick.
        OnTick();
        return;
    case State::Burning:
        return; // busy writing the flash
    }
}

void SimDspLoader::OnTick()
{
    if (m_state == State::Burning && m_unit.NowMs() >= m_burnEndMs)
    {
        // Taken once before the loop, so that one fault applies to the checksums of all images in
        // this run.
        const bool wrong = TakeWrongChecksum();
        for (size_t i = 0; i < m_checksums.size(); ++i)
            SendChecksum(m_checksums[i], wrong, {{"n", i}});
        Finish("done");
        return;
    }
    SimLoader::OnTick();
}

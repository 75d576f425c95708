/*
 * Takes a start byte and then one whole flash image, storing and acknowledging it block by block,
 * and ends with a CRC-32 computed over the stored bytes.
 */
#include "SimZn782Loader.h"

#include "SimUnitCore.h"

#include <cstring>
#include <zlib.h>

SimZn782Loader::SimZn782Loader(SimUnitCore& unit) : SimLoader(unit, "ZN782", kWindowBlocks) {}

void SimZn782Loader::OnData(uint8_t byte)
{
    if (!m_started)
    {
        // A wrong start byte is only logged; the loader starts all the same.
        if (byte != 0x00)
            m_unit.Log("fault", {{"name", "start_byte"}, {"byte", byte}});
        m_started = true;
        BeginBlocks(kZn782ImageSize, kBlockSize);
        SendOk(false);
        return;
    }
    if (!TakeBlockByte(byte))
        return;
    SimState& st = m_unit.State();
    std::memcpy(st.zn782Flash.data() + m_offset, Block().data(), Block().size());
    LogBlock(m_offset);
    m_offset += Block().size();
    SendOk();
    if (!BlocksDone())
        return;
    // The inner crc32 call with Z_NULL gives the initial value that the outer call continues from.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), st.zn782Flash.data(), static_cast<uInt>(st.zn782Flash.size())));
    SendChecksum(crc, TakeWrongChecksum());
    Finish("done");
}

/*
 * Collects the incoming bytes into blocks and writes them into the unit's shared flash from the
 * top downwards. After the last block it sends the checksum, then replaces the configuration,
 * versions and settings held in the unit's state and ends recovery. If the load stops early,
 * OnUnfinished uses m_anyBlock to decide whether the main firmware is lost.
 */
#include "SimMcuLoader.h"

#include "SimUnitCore.h"

#include <cstring>
#include <zlib.h>

SimMcuLoader::SimMcuLoader(SimUnitCore& unit) : SimLoader(unit, "MCU", kWindowBlocks)
{
    BeginBlocks(kMcuImageSize, kBlockSize);
}

void SimMcuLoader::OnData(uint8_t byte)
{
    if (!TakeBlockByte(byte))
        return;
    SimState& st = m_unit.State();
    // With 196608 bytes in all, block 0 goes to offset 195584 and block 191 to offset 0.
    const size_t offset = kMcuImageSize - (BlockIndex() + 1) * kBlockSize;
    std::memcpy(st.mcuFlash.data() + offset, Block().data(), Block().size());
    LogBlock(offset);
    m_anyBlock = true;
    SendOk();
    if (!BlocksDone())
        return;

    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), st.mcuFlash.data(), static_cast<uInt>(st.mcuFlash.size())));
    SendChecksum(crc, TakeWrongChecksum());

    const uint8_t* word = st.mcuFlash.data() + kMcuImageSize - 40;
    char config[16];
    std::snprintf(config, sizeof config, "%02X%02X%02X%02X", word[0], word[1], word[2], word[3]);
    st.config = config;
    m_unit.Log("config", {{"word", st.config}});
    // An empty scenario value keeps what the unit already reports.
    if (!m_unit.Scenario().mainVersionAfterLoad.empty())
        st.mainVersion = m_unit.Scenario().mainVersionAfterLoad;
    if (!m_unit.Scenario().buildAfterLoad.empty())
        st.build = m_unit.Scenario().buildAfterLoad;
    st.recovery = false;
    // A new main image starts with the factory settings; the user's are gone
    // unless the program writes them back.
    st.settings = SimSettings();
    m_unit.Log("settings_reset");
    Finish("done");
}

void SimMcuLoader::OnUnfinished()
{
    if (!m_anyBlock)
        return; // nothing erased yet: the old main firmware still runs
    m_unit.State().recovery = true;
    m_unit.Log("recovery", {{"reason", "incomplete main image"}});
}

/*
 * Rewrites chosen sectors of the unit's flash and reports checksums before and after. Bytes drive
 * a state machine: the start byte triggers the first report, the map selects the sectors, the data
 * fills them in ascending order, and the final report ends the run. Both reports are computed from
 * the flash in the unit's state, so sectors left out of the map keep their content and still
 * count.
 */
#include "SimZn782mLoader.h"

#include "SimUnitCore.h"

#include <cstring>
#include <zlib.h>

SimZn782mLoader::SimZn782mLoader(SimUnitCore& unit) : SimLoader(unit, "ZN782M", kWindowBlocks) {}

uint32_t SimZn782mLoader::SectorCrc(size_t sector) const
{
    const uint8_t* data = m_unit.State().zn782mFlash.data() + sector * kZn782mSectorSize;
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, kZn782mSectorSize));
}

bool SimZn782mLoader::SendSectorCrcs(const char* phase)
{
    size_t count = kZn782mSectorCount;
    // The phase is compared before Take, so an entry for the other phase keeps its count. The
    // first entry that takes effect ends the search.
    for (auto& missing : m_unit.Scenario().missingCrcs)
        if (missing.phase == phase && missing.fault.Take())
        {
            // Clamped to 0 to 112: a count of 200 sends all 112 checksums, a negative one sends
            // none.
            count =
                static_cast<size_t>(std::max(0, std::min<int>(missing.count, kZn782mSectorCount)));
            m_unit.Log("fault",
                       {{"name", "missing_sector_crcs"}, {"phase", phase}, {"count", count}});
            break;
        }
    // The phase test comes first so that the "before" report does not use up the wrong-checksum
    // fault.
    const bool wrong = std::string(phase) == "after" && TakeWrongChecksum();
    const size_t wrongSector = static_cast<size_t>(m_unit.Scenario().wrongSector);
    nlohmann::json values = nlohmann::json::array();
    for (size_t s = 0; s < count; ++s)
    {
        uint32_t crc = SectorCrc(s);
        // Only the value sent is altered, by its lowest bit; the flash stays as written. A sector
        // number outside the range sent matches nothing.
        if (wrong && s == wrongSector)
            crc ^= 0x00000001u;
        SendUInt32(crc);
        values.push_back(crc);
    }
    m_unit.Log("sector_crcs", {{"phase", phase}, {"count", count}, {"values", values}});
    return count == kZn782mSectorCount;
}

void SimZn782mLoader::SendFinalCrcs()
{
    SendSectorCrcs("after");
    m_state = State::Done;
    Finish("done");
}

void SimZn782mLoader::OnData(uint8_t byte)
{
    switch (m_state)
    {
    case State::Start:
        if (byte != 0x00)
            m_unit.Log("fault", {{"name", "start_byte"}, {"byte", byte}});
        m_state = State::Map;
        // Cut short, the loader waits for a map that will not come: the idle
        // rule takes it back to the main firmware.
        SendSectorCrcs("before");
        return;
    case State::Map:
    {
        m_map.push_back(byte);
        if (m_map.size() < kZn782mSectorCount)
            return;
        nlohmann::json marked = nlohmann::json::array();
        // Any non-zero map byte marks its sector. Scanning upwards leaves m_sectors in the order
        // in which the data arrives.
        for (size_t s = 0; s < kZn782mSectorCount; ++s)
            if (m_map[s] != 0)
            {
                m_sectors.push_back(s);
                marked.push_back(s);
            }
        m_unit.Log("sector_map", {{"sectors", marked}});
        SendOk(false);
        // With nothing marked no block will follow to trigger the final report, so it is sent
        // right after the "OK".
        if (m_sectors.empty())
        {
            SendFinalCrcs();
            return;
        }
        m_state = State::Data;
        BeginBlocks(m_sectors.size() * kZn782mSectorSize, kBlockSize);
        return;
    }
    case State::Data:
    {
        if (!TakeBlockByte(byte))
            return;
        SimState& st = m_unit.State();
        const size_t sector = m_sectors[m_sectorPos];
        // If sectors 3 and 7 are marked and 256 bytes of the second have arrived, the offset is 7
        // * 65536 + 256 = 459008.
        const size_t offset = sector * kZn782mSectorSize + m_sectorFill;
        std::memcpy(st.zn782mFlash.data() + offset, Block().data(), Block().size());
        LogBlock(offset);
        m_sectorFill += Block().size();
        SendOk();
        // Blocks of 128 bytes divide a sector evenly, so the fill reaches 65536 exactly, after 512
        // blocks.
        if (m_sectorFill == kZn782mSectorSize)
        {
            const uint32_t crc = SectorCrc(sector);
            m_unit.Log("sector", {{"n", sector}, {"crc", crc}, {"hex", SimEventLog::Hex32(crc)}});
            m_sectorFill = 0;
            ++m_sectorPos;
        }
        if (BlocksDone())
            SendFinalCrcs();
        return;
    }
    case State::Done:
        return;
    }
}

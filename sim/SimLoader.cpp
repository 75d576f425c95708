/*
 * Holds the state that the module loaders share: the idle clock, the acknowledgement count, the
 * block being filled and the finished flag. Bytes pass from OnByte to the derived OnData, which
 * can feed them to TakeBlockByte after BeginBlocks has set the sizes. SendOk queues the due time
 * of each block acknowledgement, and LogBlock later compares those times with the clock to judge
 * the receive window. Finish ends the run once; bytes after it are ignored.
 */
#include "SimLoader.h"

#include "SimUnitCore.h"

#include <algorithm>

SimLoader::SimLoader(SimUnitCore& unit, std::string module, size_t windowBlocks)
    : SimPart(unit), m_module(std::move(module)), m_windowBlocks(windowBlocks),
      m_lastByteMs(unit.NowMs())
{
}

void SimLoader::OnByte(uint8_t byte)
{
    m_lastByteMs = m_unit.NowMs();
    if (!m_finished)
        OnData(byte);
}

void SimLoader::OnTick()
{
    // The idle time counts from the last byte in either direction: a reply
    // still on its way keeps the program busy.
    if (m_unit.OutputPending())
        m_lastByteMs = m_unit.NowMs();
    if (!m_finished && Waiting() && m_unit.NowMs() - m_lastByteMs >= kIdleMs)
    {
        OnUnfinished();
        Finish("idle");
    }
}

void SimLoader::OnPowerLoss()
{
    if (m_finished)
        return;
    OnUnfinished();
    Finish("power");
}

void SimLoader::SendOk(bool blockAck)
{
    // Dropped acknowledgements use up an index too, and so do start or ready ones, so the index is
    // the call's place in order from 0. Take is asked last, so a fault is not used up by an
    // acknowledgement it does not match.
    const int index = m_okCount++;
    for (auto& drop : m_unit.Scenario().ackDrops)
        if (drop.loader == m_module && drop.index == index && drop.fault.Take())
        {
            m_unit.Log("fault", {{"name", "drop_ack"}, {"loader", m_module}, {"index", index}});
            return;
        }
    const int64_t due = m_unit.Send("OK", blockAck ? m_unit.Scenario().ackDelayMs : 0);
    if (blockAck)
        m_ackDue.push_back(due);
}

void SimLoader::SendUInt32(uint32_t value)
{
    // The braces make a string of exactly four characters, so a zero byte does not end it early:
    // 0x00000100 goes out as 00 00 01 00.
    const std::string bytes{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                            static_cast<char>(value >> 8), static_cast<char>(value)};
    m_unit.Send(bytes);
}

bool SimLoader::TakeWrongChecksum()
{
    auto& faults = m_unit.Scenario().wrongChecksum;
    const auto it = faults.find(m_module);
    if (it == faults.end() || !it->second.Take())
        return false;
    m_unit.Log("fault", {{"name", "wrong_checksum"}, {"loader", m_module}});
    return true;
}

void SimLoader::SendChecksum(uint32_t value, bool wrong, nlohmann::json fields)
{
    // A loader that lost the image's end (or hung writing its flash) says nothing.
    auto& silent = m_unit.Scenario().noChecksum;
    const auto it = silent.find(m_module);
    if (it != silent.end() && it->second.Take())
    {
        fields["name"] = "no_checksum";
        fields["loader"] = m_module;
        m_unit.Log("fault", fields);
        return;
    }
    // Flipping the lowest bit guarantees a different value: 0x10 is sent as 0x11, and 0x11 as
    // 0x10.
    const uint32_t sent = wrong ? value ^ 0x00000001u : value;
    SendUInt32(sent);
    fields["loader"] = m_module;
    fields["value"] = sent;
    fields["hex"] = SimEventLog::Hex32(sent);
    m_unit.Log("checksum", fields);
}

void SimLoader::Finish(const char* reason)
{
    if (m_finished)
        return;
    m_finished = true;
    m_unit.Log("loader_exit", {{"module", m_module}, {"reason", reason}});
    m_unit.ReturnToResident();
}

void SimLoader::BeginBlocks(size_t total, size_t blockSize)
{
    m_blockTotal = total;
    m_blockSize = blockSize;
    m_blockReceived = 0;
    m_blockIndex = 0;
    m_block.clear();
    m_block.reserve(blockSize);
}

bool SimLoader::TakeBlockByte(uint8_t byte)
{
    // A full block is cleared only when the next byte comes, so the caller can still read Block()
    // and BlockIndex() after a true result. With a total of 300 and blocks of 128, true comes at
    // bytes 128, 256 and 300, and the last block holds 44 bytes.
    if (m_block.size() == m_blockSize)
    {
        m_block.clear();
        ++m_blockIndex;
    }
    m_block.push_back(byte);
    ++m_blockReceived;
    return m_block.size() == m_blockSize || m_blockReceived == m_blockTotal;
}

void SimLoader::LogBlock(size_t offset)
{
    // Count the acknowledgements that have left (their times only grow).
    const int64_t now = m_unit.NowMs();
    while (!m_ackDue.empty() && m_ackDue.front() <= now)
    {
        m_ackDue.pop_front();
        ++m_acksOut;
    }
    m_unit.Log("block", {{"loader", m_module},
                         {"n", m_blockIndex},
                         {"offset", offset},
                         {"size", m_block.size()},
                         {"acks", m_acksOut}});
    // The blocks before this one that have no "OK" on the line yet still sit
    // in the loader's buffer; a full buffer has no room for this block.
    const size_t unacknowledged = m_blockIndex - std::min(m_acksOut, m_blockIndex);
    // With a window of 8, block 8 is a fault while no "OK" has left (8 - 0 = 8), but not after one
    // has (7). The min above keeps the unsigned difference from wrapping.
    if (m_windowBlocks > 0 && unacknowledged >= m_windowBlocks)
    {
        const int count = ++m_unit.State().windowFaults;
        m_unit.Log("fault", {{"name", "window"},
                             {"loader", m_module},
                             {"n", m_blockIndex},
                             {"unacknowledged", unacknowledged},
                             {"window", m_windowBlocks},
                             {"count", count}});
    }
}

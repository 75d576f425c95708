/*
 * Plays the serial boot ROM one byte at a time. A byte outside a multi-byte command goes to
 * Command(), which deals with it at once or, for 0xF5 and 0xFA, makes OnByte() collect arguments
 * until m_argsWanted is reached. A verified ID check opens the way for the download, whose right
 * check byte hands the line to SimLoaderIntake. OnTick() drops a command whose bytes stop coming.
 */
#include "SimBootRom.h"

#include "SimLoaderIntake.h"
#include "SimUnitCore.h"

#include <cctype>

void SimBootRom::OnByte(uint8_t byte)
{
    // Stamped for every byte, so kIdleMs measures the gap after the last byte and not the length
    // of the whole command.
    m_lastByteMs = m_unit.NowMs();
    if (m_command == 0)
    {
        Command(byte);
        return;
    }
    m_args.push_back(static_cast<char>(byte));
    // The full size is known only once the length byte is in: a length of 7 raises the total from
    // 4 to 11, and a length of 0 leaves it at 4, so the check runs at once.
    if (m_command == 0xF5 && m_args.size() == 4)
        m_argsWanted = 4 + static_cast<uint8_t>(m_args[3]); // address, length, ID
    if (m_command == 0xFA && m_args.size() == 3)
        m_argsWanted =
            3 + (static_cast<uint8_t>(m_args[0]) | (static_cast<uint8_t>(m_args[1]) << 8));
    if (m_args.size() < m_argsWanted)
        return;
    if (m_command == 0xF5)
        FinishIdCheck();
    else
        FinishDownload();
}

void SimBootRom::OnTick()
{
    if (m_command != 0 && m_unit.NowMs() - m_lastByteMs >= kIdleMs)
    {
        m_unit.Log("fault", {{"name", "rom_command_incomplete"}, {"command", m_command}});
        m_command = 0;
        m_args.clear();
    }
}

void SimBootRom::Command(uint8_t byte)
{
    if (byte == 0x00)
    {
        ++m_zeros;
        return;
    }
    if (!m_synced && byte != 0xB0)
    {
        m_unit.Log("rom_unknown", {{"byte", byte}, {"synced", false}});
        return;
    }
    if (m_unit.Scenario().romIgnore.count(byte) != 0)
    {
        m_unit.Log("fault", {{"name", "rom_ignore"}, {"byte", byte}});
        return;
    }
    switch (byte)
    {
    case 0xB0:
    case 0xB4:
        if (!m_synced)
        {
            // 15 zeros and then 0xB0 fail here, and the count starts again from 0.
            if (m_zeros < kSyncZeros)
            {
                m_unit.Log("rom_unknown", {{"byte", byte}, {"zeros", m_zeros}});
                m_zeros = 0;
                return;
            }
            m_synced = true;
            m_unit.Log("rom_sync", {{"zeros", m_zeros}});
        }
        // The echo is sent before m_baud changes, while ListeningBaud() still gives the old rate.
        m_unit.Send(std::string(1, static_cast<char>(byte)));
        m_unit.Log("rom_echo", {{"byte", byte}});
        m_baud = byte == 0xB4 ? 115200 : 9600;
        m_zeros = 0;
        return;
    case 0x70:
    {
        SimScenario& sc = m_unit.Scenario();
        if (!sc.romStatus.empty() && sc.romStatusFault.Take())
        {
            m_unit.Send(sc.romStatus);
            m_unit.Log("fault", {{"name", "rom_status"}, {"bytes", sc.romStatus.size()}});
            return;
        }
        const uint8_t srd = 0x80;
        const uint8_t srd1 = m_idVerified ? 0x0C : m_idChecked ? 0x04 : 0x00;
        m_unit.Send(std::string{static_cast<char>(srd), static_cast<char>(srd1)});
        m_unit.Log("rom_status", {{"srd", srd}, {"srd1", srd1}});
        return;
    }
    case 0xFB:
    {
        std::string text = m_unit.Scenario().romVersion;
        text.resize(8, ' ');
        m_unit.Send(text);
        m_unit.Log("rom_version", {{"text", text}});
        return;
    }
    case 0xF5:
    case 0xFA:
        m_command = byte;
        m_args.clear();
        m_argsWanted = m_command == 0xF5 ? 4 : 3;
        return;
    default:
        m_unit.Log("rom_unknown", {{"byte", byte}});
        return;
    }
}

// Sends no answer itself; the host learns the result from the 0x70 status.
void SimBootRom::FinishIdCheck()
{
    // The ID code as hexadecimal text, to compare with the scenario's.
    std::string id;
    char hex[4];
    for (size_t i = 4; i < m_args.size(); ++i)
    {
        std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(m_args[i]));
        id += hex;
    }
    std::string expected = m_unit.Scenario().idCode;
    for (auto& c : expected)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const uint32_t address = static_cast<uint8_t>(m_args[0]) |
                             (static_cast<uint8_t>(m_args[1]) << 8) |
                             (static_cast<uint32_t>(static_cast<uint8_t>(m_args[2])) << 16);
    m_idChecked = true;
    // An empty expected code accepts any ID, but the address must still match: the bytes DF FF 0F,
    // low first, give 0x0FFFDF. A later failed check takes the verification away again.
    m_idVerified = address == 0x0FFFDF && (expected.empty() || expected == id);
    m_unit.Log("rom_id_check", {{"ok", m_idVerified}, {"id", id}, {"address", address}});
    m_command = 0;
    m_args.clear();
}

void SimBootRom::FinishDownload()
{
    const size_t length = m_argsWanted - 3;
    unsigned sum = 0;
    for (size_t i = 3; i < m_args.size(); ++i)
        sum += static_cast<uint8_t>(m_args[i]);
    // Only the low byte of the sum counts: program bytes F0 and 20 add up to 0x110 and need the
    // check byte 0x10.
    const bool checkOk = (sum & 0xFF) == static_cast<uint8_t>(m_args[2]);
    const bool started = checkOk && m_idVerified;
    m_unit.Log("rom_download", {{"length", length}, {"check_ok", checkOk}, {"started", started}});
    // Cleared before SwitchTo(), and also after a refused download, so that the next byte is read
    // as a new command.
    m_command = 0;
    m_args.clear();
    if (started)
        m_unit.SwitchTo(
            std::make_unique<SimLoaderIntake>(m_unit)); // the RAM program takes the loader
}

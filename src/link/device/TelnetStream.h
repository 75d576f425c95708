#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The telnet layer of a network serial port (RFC 854 framing with the RFC 2217
// com-port option), without any I/O: bytes in, bytes out.
//
// Toward the server, data bytes are sent as they are except 0xFF (IAC), which
// is doubled; the unit's images are full of 0xFF, and one missed escape shifts
// every later byte of a load. Commands are IAC + verb + option, and IAC SB
// option ... IAC SE for a sub-negotiation (with 0xFF doubled inside too).
//
// From the server, Take() splits what arrived into the unit's data (IAC IAC
// becomes one 0xFF) and the server's own telnet traffic, which never reaches
// the protocol: option requests (WILL/WONT/DO/DONT) and sub-negotiations are
// handed back as events; other two-byte commands (NOP, go-ahead, ...) are
// dropped. A command split across two Take() calls is completed by the next
// one. A sub-negotiation ended by a command other than IAC SE ends there, and
// that command counts. A sub-negotiation that grows beyond kMaxSubnegotiation bytes is
// dropped (its end still ends it): a server cannot make the reader grow
// without bound.
//
// Plain value type; no lock.
class CTelnetStream
{
public:
    // Telnet bytes.
    static constexpr uint8_t kIac = 255;
    static constexpr uint8_t kDont = 254;
    static constexpr uint8_t kDo = 253;
    static constexpr uint8_t kWont = 252;
    static constexpr uint8_t kWill = 251;
    static constexpr uint8_t kSb = 250;
    static constexpr uint8_t kSe = 240;
    // Options the port cares about.
    static constexpr uint8_t kOptionBinary = 0;
    static constexpr uint8_t kOptionEcho = 1;
    static constexpr uint8_t kOptionSuppressGoAhead = 3;
    static constexpr uint8_t kOptionComPort = 44;

    static constexpr size_t kMaxSubnegotiation = 256;

    struct Event
    {
        enum class Kind
        {
            Will,
            Wont,
            Do,
            Dont,
            Subnegotiation,
        };
        Kind kind;
        uint8_t option;
        std::vector<uint8_t> payload; // Subnegotiation only, unescaped
        // How many data bytes of the same Take() call came before the
        // command: a command is a fence in the data stream (a purge's answer).
        size_t dataBefore = 0;
    };

    // Splits the server's bytes: data is appended to data, commands to events.
    void Take(const uint8_t* bytes, size_t length, std::vector<uint8_t>& data,
              std::vector<Event>& events);
    // Forgets a command cut off half-way (a new connection starts clean).
    void Reset();

    // Appends bytes to out with every 0xFF doubled.
    static void EscapeData(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out);
    // How many bytes of data went whole when the first wireSent bytes of
    // their escaped form did. A 0xFF of which only the first half went counts
    // as gone, and halfEscaped says so: its second half must open the next send.
    static size_t DataBytesSent(const uint8_t* data, size_t length, size_t wireSent,
                                bool& halfEscaped);
    // Appends IAC verb option.
    static void AppendCommand(uint8_t verb, uint8_t option, std::vector<uint8_t>& out);
    // Appends IAC SB option payload IAC SE, 0xFF in the payload doubled.
    static void AppendSubnegotiation(uint8_t option, const std::vector<uint8_t>& payload,
                                     std::vector<uint8_t>& out);

private:
    enum class State
    {
        Data,
        Iac,      // after IAC
        Verb,     // after IAC WILL/WONT/DO/DONT: the option byte comes
        SbOption, // after IAC SB
        Sb,       // inside a sub-negotiation
        SbIac,    // IAC inside a sub-negotiation
    };

    State m_state = State::Data;
    uint8_t m_verb = 0;
    uint8_t m_sbOption = 0;
    bool m_sbTooLong = false;
    std::vector<uint8_t> m_sb;
};

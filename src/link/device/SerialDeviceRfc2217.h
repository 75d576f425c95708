#pragma once

#include "LinePacer.h"
#include "SerialDevice.h"
#include "TcpConnection.h"
#include "TelnetStream.h"

#include <array>
#include <cstdint>
#include <vector>

// A serial port behind a serial server, reached as rfc2217://HOST:PORT: telnet
// with the com-port option, so that the program sets the server's port as it
// sets a local one.
//
// Open connects, asks for binary mode both ways and offers the com-port
// option; a server that does not take it within kAnswerTimeoutMs is not an
// RFC 2217 server. It then sets the bit rate, 8 data bits, no parity, 1 stop
// bit and no flow control, each confirmed by the server within
// kAnswerTimeoutMs (a bit rate the server cannot set fails the open), and DTR
// on, RTS off without waiting (servers on a port without modem lines do not
// answer these). SetBitRate waits for its confirmation the same way. Break on
// and off are sent without trusting the reply (some servers report "break
// on" whatever the state). Purge asks the server to discard both queues and
// uses its reply as a fence: everything that arrived before the reply is
// dropped, the bytes after it are kept.
//
// Reads and writes carry the unit's bytes with 0xFF escaped; the server's own
// telnet traffic (option requests, line-state and modem-state notices) is
// taken out before the protocol sees anything. Time-outs count from when the
// bytes reach the program, as on a local port; a time-out of 0 takes what has
// arrived. A timed read ends at its deadline however much telnet traffic
// keeps coming (a server that floods NOPs cannot stretch it). A connection
// that the server closes, or that breaks, reads and writes as a port that
// went away.
//
// Writes take the line's time (CLinePacer at the bit rate set): a write
// returns when a local port's would, with at most CLinePacer::kInFlightMs of
// line time still on its way, so that waits sized for the line hold and a
// purge or break is not queued behind the data. A break waits until the data
// before it has left the line, as a local port's does. While the server says
// FLOWCONTROL-SUSPEND no data goes until its FLOWCONTROL-RESUME, or the
// write's time-out (the write then fails, the connection stays).
//
// The round trip (RoundTripMs) is the time the server took to confirm the bit
// rate at Open: a telnet exchange that needs no unit.
//
// One thread at a time.
class CSerialDeviceRfc2217 : public CSerialDevice
{
public:
    static constexpr int kAnswerTimeoutMs = 3000;

    // Com-port option commands (the server answers each with the command + 100).
    static constexpr uint8_t kSetBaudRate = 1;
    static constexpr uint8_t kSetDataSize = 2;
    static constexpr uint8_t kSetParity = 3;
    static constexpr uint8_t kSetStopSize = 4;
    static constexpr uint8_t kSetControl = 5;
    static constexpr uint8_t kSetLineStateMask = 10;
    static constexpr uint8_t kFlowControlSuspend = 8;
    static constexpr uint8_t kFlowControlResume = 9;
    static constexpr uint8_t kSetModemStateMask = 11;
    static constexpr uint8_t kPurgeData = 12;
    static constexpr uint8_t kServerReply = 100;
    // Values of the commands above.
    static constexpr uint8_t kParityNone = 1;
    static constexpr uint8_t kStopBits1 = 1;
    static constexpr uint8_t kNoFlowControlOutbound = 1;
    static constexpr uint8_t kBreakOn = 5;
    static constexpr uint8_t kBreakOff = 6;
    static constexpr uint8_t kDtrOn = 8;
    static constexpr uint8_t kRtsOff = 12;
    static constexpr uint8_t kNoFlowControlInbound = 14;
    static constexpr uint8_t kPurgeBoth = 3;

    bool Open(const wxString& path, int bitRate, wxString& errorText) override;
    bool SetBitRate(int bitRate) override;
    int ReadSome(unsigned char* buffer, int size, int timeoutMs) override;
    bool WriteAll(const unsigned char* data, int length, int timeoutMs, int& written) override;
    bool Purge() override;
    bool SetBreak() override;
    bool ClearBreak() override;
    wxString ServerAddress() const override { return m_address; }
    int RoundTripMs() const override { return m_roundTripMs; }
    bool ConnectionLost() const override { return m_failed || !m_connection.IsOpen(); }

private:
    // Takes what the server sent within timeoutMs (0: what is there): data to
    // m_data, its telnet traffic handled. 1 when bytes came, 0 when none came
    // in time, -1 when the connection ended.
    int Pump(int timeoutMs);
    void Handle(const CTelnetStream::Event& event, size_t dataAt);
    // Sends raw telnet bytes (commands, escaped data) within timeoutMs.
    bool SendRaw(std::vector<uint8_t> bytes, int timeoutMs, int* sent = nullptr);
    bool SendCommand(uint8_t verb, uint8_t option);
    bool SendComPort(uint8_t command, const std::vector<uint8_t>& value);
    // Sends the command and waits for the server's answer to it; its value in
    // *reply when given.
    bool Ask(uint8_t command, const std::vector<uint8_t>& value, std::vector<uint8_t>* reply);
    // Waits until the server answered the command more often than seen.
    bool WaitForAnswer(uint8_t command, uint32_t seen, int timeoutMs);
    bool SetRate(int bitRate, wxString& errorText);
    void Fail();
    // Waits (taking what the server sends) for ms, or less when the server
    // sent something; false when the connection ended.
    bool Idle(int ms);

    CLinePacer m_pacer;
    wxString m_address;
    int m_roundTripMs = 0;
    bool m_suspended = false; // FLOWCONTROL-SUSPEND until FLOWCONTROL-RESUME

    CTcpConnection m_connection;
    CTelnetStream m_telnet;
    std::vector<uint8_t> m_data; // the unit's bytes not read yet, from m_dataPos
    size_t m_dataPos = 0;
    bool m_failed = false;          // the connection ended
    bool m_purging = false;         // a purge waits for its answer (the fence)
    bool m_owedIac = false;         // the second byte of an escaped 0xFF is still to go
    bool m_comPortAccepted = false; // the server said DO COM-PORT-OPTION
    bool m_comPortRefused = false;  // the server said DONT COM-PORT-OPTION
    std::array<bool, 256> m_willSent{};
    std::array<bool, 256> m_doSent{};
    std::array<bool, 256> m_refused{};     // WONT/DONT sent for an option we do not play
    std::array<uint32_t, 256> m_answers{}; // per command
    std::array<std::vector<uint8_t>, 256> m_lastValue; // per command
};

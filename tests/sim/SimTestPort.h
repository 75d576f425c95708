#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's end of the cable for the simulated unit's own tests: the link
// opened with plain termios (raw, 8N1), so these tests depend on nothing of the
// program. Reads are bounded by a time-out; nothing here sleeps otherwise.
class SimTestPort
{
public:
    explicit SimTestPort(const std::string& path, int baud = 115200);
    ~SimTestPort();
    SimTestPort(const SimTestPort&) = delete;
    SimTestPort& operator=(const SimTestPort&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool SetBaud(int baud);
    // Writes everything (waits while the unit's side is full).
    bool Write(const std::string& bytes);
    bool Write(const std::vector<uint8_t>& bytes);
    // A command framed by carriage returns, as the program sends it.
    bool Command(const std::string& text) { return Write("\r" + text + "\r"); }
    // Exactly n bytes within timeoutMs, or fewer (what came) on time-out.
    std::string Read(size_t n, int timeoutMs);
    // One non-empty line (CR/LF ended) within timeoutMs; empty on time-out.
    std::string ReadLine(int timeoutMs);
    // Reads lines until one starts with prefix; empty on time-out.
    std::string WaitForLine(const std::string& prefix, int timeoutMs);
    // Whatever arrives within timeoutMs (for checking that nothing comes).
    std::string Drain(int timeoutMs);
    // A 4-byte big-endian number; false on time-out.
    bool ReadUInt32(uint32_t& value, int timeoutMs);

private:
    int m_fd = -1;
    std::string m_pending; // bytes read past a line end
};

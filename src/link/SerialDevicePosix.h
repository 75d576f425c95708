#pragma once

#include "SerialDevice.h"

// A serial device on POSIX: a termios character device (a UART, a USB adapter
// or a pseudo-terminal), opened with O_NOCTTY, made exclusive with TIOCEXCL and
// an advisory flock (TIOCEXCL does not stop root), set raw; timed reads are
// poll() calls. A pseudo-terminal has no modem lines: that is not an error.
class CSerialDevicePosix : public CSerialDevice
{
public:
    CSerialDevicePosix() = default;
    ~CSerialDevicePosix() override; // closes the descriptor
    CSerialDevicePosix(const CSerialDevicePosix&) = delete;
    CSerialDevicePosix& operator=(const CSerialDevicePosix&) = delete;

    bool Open(const wxString& path, int bitRate, wxString& errorText) override;
    bool SetBitRate(int bitRate) override;
    int ReadSome(unsigned char* buffer, int size, int timeoutMs) override;
    bool WriteAll(const unsigned char* data, int length, int timeoutMs, int& written) override;
    bool Purge() override;
    bool SetBreak() override;
    bool ClearBreak() override;

private:
    void CloseFd();

    int m_fd = -1;
};

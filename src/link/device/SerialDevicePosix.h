#pragma once

#include "SerialDevice.h"

#include <sys/types.h>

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

    // How the user stands to the group that owns a device.
    enum class GroupMembership
    {
        None,   // not a member
        Listed, // made a member, but after this session began
        Active, // a member in this process
    };
    // The reason for a device that refused the user ("permission denied"),
    // with the fix when there is one: join the owning group when the group
    // may read and write the device, log in again when the user joined it
    // after the session began; an administrator's change when only the owner
    // may use it.
    static wxString AccessDeniedText(const wxString& path, mode_t mode, const wxString& owner,
                                     const wxString& group, GroupMembership membership);

private:
    void CloseFd();

    int m_fd = -1;
};

#pragma once

#include "SerialDevice.h"

#include <sys/types.h>

// A serial device on POSIX: a termios character device (a UART, a USB adapter
// or a pseudo-terminal), opened with O_NOCTTY, made exclusive with TIOCEXCL and
// an advisory flock (TIOCEXCL does not stop root, so a port another program
// holds in exclusive mode is refused as in use), set raw; timed reads are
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
    // What is known about a device that refused the user.
    struct DeviceAccess
    {
        wxString path;       // as opened
        wxString kernelName; // its name under /dev after links (ttyUSB0), for a udev rule
        mode_t mode = 0;
        bool userOwns = false;      // the process's user owns it
        wxString owner;             // user name, or the number when it has none
        wxString group;             // group name, or the number when it has none
        bool groupJoinable = false; // a group for users (not root or tty, has a name)
        GroupMembership inGroup = GroupMembership::None;
        wxString serialGroup; // the system's group for serial ports (dialout, or uucp)
        GroupMembership inSerialGroup = GroupMembership::None;
    };
    // "permission denied" with the fix that helps, when there is one: join
    // the owning group when it may read and write the device, log in again
    // when the user joined it after the session began; let the group use the
    // device when only the owner may; give the device to the serial-port
    // group when its group is not one for users (root); nothing when the user
    // is where the device wants it and is still refused.
    static CPortOpenAdvice AccessDeniedAdvice(const DeviceAccess& access);

private:
    void CloseFd();

    int m_fd = -1;
};

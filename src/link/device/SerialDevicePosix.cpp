#include "SerialDevicePosix.h"
#include "SystemErrorText.h"

#include "CDeadline.h"

#include <wx/dir.h>
#include <wx/filename.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{

struct RateEntry
{
    int rate;
    speed_t code;
};

const RateEntry kRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedCode(int rate, speed_t& code)
{
    for (const RateEntry& e : kRates)
    {
        if (e.rate == rate)
        {
            code = e.code;
            return true;
        }
    }
    return false;
}

// Whether the process is in group gid now (its primary or one of its
// supplementary groups).
bool ProcessInGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
    {
        if (groups[i] == gid)
            return true;
    }
    return false;
}

// Whether the user is listed as a member of the group (which takes effect
// only in the sessions started after).
bool UserListedInGroup(const struct group& gr)
{
    const struct passwd* pw = ::getpwuid(::getuid());
    if (pw == nullptr)
        return false;
    for (char* const* member = gr.gr_mem; member != nullptr && *member != nullptr; ++member)
    {
        if (std::strcmp(*member, pw->pw_name) == 0)
            return true;
    }
    return false;
}

} // namespace

wxString CSerialDevicePosix::AccessDeniedText(const wxString& path, mode_t mode,
                                              const wxString& owner, const wxString& group,
                                              GroupMembership membership)
{
    wxString text = "permission denied";
    if (group.empty())
        return text;
    // The group's members may read and write the device: joining it is the fix.
    // Where the group has no access (mode 600), joining would not help.
    const bool groupMayUse = (mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (!groupMayUse)
    {
        return text + wxString::Format("; the group %s that owns the device may not use it "
                                       "either (owner %s, mode %03o): an administrator must "
                                       "give access to it (for example sudo chmod 660 %s, or "
                                       "a udev rule)",
                                       group, owner, static_cast<unsigned>(mode & 0777), path);
    }
    switch (membership)
    {
    case GroupMembership::None:
        return text + wxString::Format("; the device belongs to the group %s: add the user to it "
                                       "(sudo adduser $USER %s), then log out and in again",
                                       group, group);
    case GroupMembership::Listed:
        return text + wxString::Format("; the user was added to the group %s that owns the "
                                       "device after logging in: log out and in again",
                                       group);
    case GroupMembership::Active:
        break;
    }
    return text;
}

namespace
{

// Why a device could not be opened, and what the user can do about it, in
// words for the log line that names the port (so the path is not repeated).
// A permission problem is almost always a missing group membership (dialout on
// Debian): name the group that owns the device, and how to join it.
wxString AccessDeniedText(const wxString& path)
{
    struct stat st;
    if (::stat(path.fn_str(), &st) != 0)
        return "permission denied";
    const struct group* gr = ::getgrgid(st.st_gid);
    if (gr == nullptr)
        return "permission denied";
    const struct passwd* pw = ::getpwuid(st.st_uid);
    const wxString owner =
        pw != nullptr ? wxString::FromUTF8(pw->pw_name) : wxString::Format("%u", st.st_uid);
    CSerialDevicePosix::GroupMembership membership = CSerialDevicePosix::GroupMembership::None;
    if (ProcessInGroup(st.st_gid))
        membership = CSerialDevicePosix::GroupMembership::Active;
    else if (UserListedInGroup(*gr))
        membership = CSerialDevicePosix::GroupMembership::Listed;
    return CSerialDevicePosix::AccessDeniedText(path, st.st_mode, owner,
                                                wxString::FromUTF8(gr->gr_name), membership);
}

wxString OpenErrorText(const wxString& path, int err)
{
    if (err == EACCES || err == EPERM)
        return AccessDeniedText(path);
    if (err == EBUSY || err == EWOULDBLOCK)
        return "in use by another program";
    // No such path, or a device node whose hardware is gone.
    if (err == ENOENT || err == ENODEV || err == ENXIO)
        return ErrnoText(err) + "; the adapter was unplugged or the port name is wrong";
    return ErrnoText(err);
}

// UART drivers (8250 above all) register a fixed number of ports whether or not
// a UART sits behind them; the serial core shows the port's type in sysfs, and
// type 0 means that no UART was found. Read without opening the device, so that
// listing the ports does not touch the modem lines of a connected unit.
bool SerialCorePortPresent(const wxString& sysEntry)
{
    const wxString typePath = sysEntry + "/type";
    std::FILE* file = std::fopen(typePath.fn_str(), "r");
    if (!file)
        return true; // not a serial-core port (USB adapters and the like)
    int type = 0;
    const bool read = std::fscanf(file, "%d", &type) == 1;
    std::fclose(file);
    return read && type != 0;
}

} // namespace

std::unique_ptr<CSerialDevice> CSerialDevice::Create()
{
    return std::make_unique<CSerialDevicePosix>();
}

wxString CSerialDevice::PathForName(const wxString& name)
{
    // Device paths are case-sensitive: the name is used exactly as written.
    if (name.Find('/') != wxNOT_FOUND)
        return name;
    return "/dev/" + name;
}

void CSerialDevice::Enumerate(wxArrayString& ports)
{
    // Every tty the kernel knows has an entry under /sys/class/tty; those with a
    // "device" link are backed by hardware (virtual consoles and ptys are not).
    const wxString sysRoot = "/sys/class/tty";
    wxDir dir;
    if (!wxDir::Exists(sysRoot) || !dir.Open(sysRoot))
        return;
    wxArrayString found;
    wxString entry;
    for (bool more = dir.GetFirst(&entry); more; more = dir.GetNext(&entry))
    {
        const wxString devLink = sysRoot + "/" + entry + "/device";
        struct stat st;
        if (::stat(devLink.fn_str(), &st) != 0)
            continue;
        const wxString devPath = "/dev/" + entry;
        if (!wxFileName::Exists(devPath))
            continue;
        if (!SerialCorePortPresent(sysRoot + "/" + entry))
            continue;
        found.Add(devPath);
    }
    found.Sort();
    for (const wxString& p : found)
        ports.Add(p);
}

CSerialDevicePosix::~CSerialDevicePosix()
{
    CloseFd();
}

void CSerialDevicePosix::CloseFd()
{
    if (m_fd >= 0)
    {
        ::flock(m_fd, LOCK_UN);
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CSerialDevicePosix::Open(const wxString& path, int bitRate, wxString& errorText)
{
    CloseFd();
    speed_t code;
    if (!SpeedCode(bitRate, code))
    {
        errorText = wxString::Format("unsupported bit rate %d", bitRate);
        return false;
    }
    // Non-blocking, so that neither the open (carrier detect) nor a read blocks:
    // every wait is a poll() with its own time-out.
    const int fd = ::open(path.fn_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        errorText = OpenErrorText(path, errno);
        return false;
    }
    if (!::isatty(fd))
    {
        errorText = "not a serial device";
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        errorText = OpenErrorText(path, errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0)
    {
        errorText = OpenErrorText(path, errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;

    // The line settings are built from nothing, so nothing of a previous user of
    // the device survives: raw 8N1, receiver on, modem status ignored, no
    // hardware or software flow control, no character translation.
    struct termios tio;
    std::memset(&tio, 0, sizeof tio);
    cfmakeraw(&tio);
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, code) != 0 || cfsetospeed(&tio, code) != 0 ||
        ::tcsetattr(m_fd, TCSANOW, &tio) != 0)
    {
        errorText = "cannot configure the port: " + ErrnoText(errno);
        CloseFd();
        return false;
    }

    // DTR on (the unit's interface is powered from it), RTS off. A pseudo-terminal
    // has no modem lines and refuses these calls; that is fine.
    int bits = TIOCM_DTR;
    ::ioctl(m_fd, TIOCMBIS, &bits);
    bits = TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIC, &bits);
    errorText.clear();
    return true;
}

bool CSerialDevicePosix::SetBitRate(int bitRate)
{
    speed_t code;
    struct termios tio;
    if (m_fd < 0 || !SpeedCode(bitRate, code) || ::tcgetattr(m_fd, &tio) != 0)
        return false;
    if (cfsetispeed(&tio, code) != 0 || cfsetospeed(&tio, code) != 0)
        return false;
    return ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
}

int CSerialDevicePosix::ReadSome(unsigned char* buffer, int size, int timeoutMs)
{
    if (m_fd < 0 || size <= 0)
        return -1;
    const CDeadline deadline(timeoutMs);
    for (;;)
    {
        struct pollfd pfd = {m_fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, deadline.RemainingMs());
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (ready == 0)
            return 0;
        const ssize_t n = ::read(m_fd, buffer, static_cast<size_t>(size));
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
        {
            if (deadline.Expired())
                return 0;
            continue;
        }
        // Read error or hang-up (an adapter unplugged, the other end gone).
        return -1;
    }
}

bool CSerialDevicePosix::WriteAll(const unsigned char* data, int length, int timeoutMs,
                                  int& written)
{
    written = 0;
    if (m_fd < 0 || length < 0)
        return false;
    const CDeadline deadline(timeoutMs);
    while (written < length)
    {
        const ssize_t n = ::write(m_fd, data + written, static_cast<size_t>(length - written));
        if (n > 0)
        {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
        {
            // The driver's queue is full: wait until it takes more, but a peer
            // that stopped reading (or a line held by the far end) must not keep
            // the caller here for ever.
            if (deadline.Expired())
                return false;
            struct pollfd pfd = {m_fd, POLLOUT, 0};
            if (::poll(&pfd, 1, deadline.RemainingMs()) < 0 && errno != EINTR)
                return false;
            if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

bool CSerialDevicePosix::Purge()
{
    return m_fd >= 0 && ::tcflush(m_fd, TCIOFLUSH) == 0;
}

bool CSerialDevicePosix::SetBreak()
{
    return m_fd >= 0 && ::ioctl(m_fd, TIOCSBRK) == 0;
}

bool CSerialDevicePosix::ClearBreak()
{
    return m_fd >= 0 && ::ioctl(m_fd, TIOCCBRK) == 0;
}

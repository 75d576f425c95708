#include "SerialDevicePosix.h"
#include "SystemErrorText.h"

#include "CDeadline.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/translation.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

} // namespace

namespace
{

// The fixes for a device that refused the user. The commands are complete, so
// the user can copy them; $USER is left for the shell to fill in.
const char* const kPermissionDenied = wxTRANSLATE("permission denied");
const char* const kJoinGroup =
    wxTRANSLATE("the device belongs to the group <GROUP>: add the user to it (sudo adduser $USER "
                "<GROUP>), then log out and in again");
const char* const kLogInAgain =
    wxTRANSLATE("the user joined the group <GROUP> after logging in: log out and in again");
const char* const kOwnDevice = wxTRANSLATE("the device belongs to the user, but its mode <MODE> "
                                           "does not allow reading and writing: chmod u+rw "
                                           "<DEVICE>");
const char* const kOnlyOwner =
    wxTRANSLATE("only the owner <OWNER> may use the device (mode <MODE>): give its group <GROUP> "
                "access with sudo chmod 660 <DEVICE>");
const char* const kOnlyOwnerJoin =
    wxTRANSLATE("only the owner <OWNER> may use the device (mode <MODE>): give its group <GROUP> "
                "access with sudo chmod 660 <DEVICE>, add the user to that group (sudo adduser "
                "$USER <GROUP>), then log out and in again");
const char* const kOnlyOwnerLogIn =
    wxTRANSLATE("only the owner <OWNER> may use the device (mode <MODE>): give its group <GROUP> "
                "access with sudo chmod 660 <DEVICE>, then log out and in again (the user joined "
                "the group after logging in)");
const char* const kGiveToSerialGroup =
    wxTRANSLATE("the device belongs to the group <GROUP>, which is not for users: give it to the "
                "group <SERIAL> with sudo chgrp <SERIAL> <DEVICE> && sudo chmod 660 <DEVICE> "
                "(to keep this after the adapter is plugged in again, add a udev rule: <UDEV>)");
const char* const kGiveToSerialGroupJoin =
    wxTRANSLATE("the device belongs to the group <GROUP>, which is not for users: give it to the "
                "group <SERIAL> with sudo chgrp <SERIAL> <DEVICE> && sudo chmod 660 <DEVICE> "
                "(to keep this after the adapter is plugged in again, add a udev rule: <UDEV>), "
                "add the user to the group <SERIAL> (sudo adduser $USER <SERIAL>), then log out "
                "and in again");
const char* const kGiveToSerialGroupLogIn =
    wxTRANSLATE("the device belongs to the group <GROUP>, which is not for users: give it to the "
                "group <SERIAL> with sudo chgrp <SERIAL> <DEVICE> && sudo chmod 660 <DEVICE> "
                "(to keep this after the adapter is plugged in again, add a udev rule: <UDEV>), "
                "then log out and in again (the user joined the group <SERIAL> after logging in)");

const char* const kInUse = wxTRANSLATE("in use by another program");
const char* const kNoSuchFile = wxTRANSLATE("no such file or directory");
const char* const kNoSuchDevice = wxTRANSLATE("no such device");
const char* const kNoSuchAddress = wxTRANSLATE("no such device or address");
const char* const kUnplugged = wxTRANSLATE("the adapter was unplugged or the port name is wrong");
const char* const kNotSerial = wxTRANSLATE("not a serial device");
const char* const kUnsupportedRate = wxTRANSLATE("unsupported bit rate <RATE>");
const char* const kCannotConfigure = wxTRANSLATE("cannot configure the port: <SYSTEM>");

bool ReadsAndWrites(mode_t mode, mode_t read, mode_t write)
{
    return (mode & read) != 0 && (mode & write) != 0;
}

} // namespace

CPortOpenAdvice CSerialDevicePosix::AccessDeniedAdvice(const DeviceAccess& access)
{
    using M = GroupMembership;
    const char* fix = nullptr;
    if (access.userOwns)
    {
        // The owner's own bits decide; when they allow it, something else
        // (an access list, a security module) refused: no guess at a fix.
        if (!ReadsAndWrites(access.mode, S_IRUSR, S_IWUSR))
            fix = kOwnDevice;
    }
    else if (!access.groupJoinable)
    {
        // root, tty or a group without a name: joining it is no fix. The
        // device goes to the system's group for serial ports instead.
        fix = access.inSerialGroup == M::None     ? kGiveToSerialGroupJoin
              : access.inSerialGroup == M::Listed ? kGiveToSerialGroupLogIn
                                                  : kGiveToSerialGroup;
    }
    else if (!ReadsAndWrites(access.mode, S_IRGRP, S_IWGRP))
    {
        fix = access.inGroup == M::None     ? kOnlyOwnerJoin
              : access.inGroup == M::Listed ? kOnlyOwnerLogIn
                                            : kOnlyOwner;
    }
    else if (access.inGroup == M::None)
    {
        fix = kJoinGroup;
    }
    else if (access.inGroup == M::Listed)
    {
        fix = kLogInAgain;
    }
    CPortOpenAdvice advice(kPermissionDenied, fix);
    const wxString udev = wxString::Format("echo 'KERNEL==\"%s\", GROUP=\"%s\", MODE=\"0660\"' | "
                                           "sudo tee /etc/udev/rules.d/70-rxx4-serial.rules",
                                           access.kernelName, access.serialGroup);
    advice.Set("<DEVICE>", access.path)
        .Set("<GROUP>", access.group)
        .Set("<OWNER>", access.owner)
        .Set("<MODE>", wxString::Format("%03o", static_cast<unsigned>(access.mode & 0777)))
        .Set("<SERIAL>", access.serialGroup)
        .Set("<UDEV>", udev);
    return advice;
}

namespace
{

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

CSerialDevicePosix::GroupMembership Membership(const struct group* gr)
{
    if (gr == nullptr)
        return CSerialDevicePosix::GroupMembership::None;
    if (ProcessInGroup(gr->gr_gid))
        return CSerialDevicePosix::GroupMembership::Active;
    if (UserListedInGroup(*gr))
        return CSerialDevicePosix::GroupMembership::Listed;
    return CSerialDevicePosix::GroupMembership::None;
}

// Why a device refused the user, and what the user can do about it. A
// permission problem is almost always a missing group membership (dialout on
// Debian, uucp elsewhere): name the group that owns the device and how to
// join it, or how to give the device to that group.
CPortOpenAdvice AccessDenied(const wxString& path)
{
    struct stat st;
    if (::stat(path.fn_str(), &st) != 0)
        return CPortOpenAdvice(kPermissionDenied);
    CSerialDevicePosix::DeviceAccess access;
    access.path = path;
    access.mode = st.st_mode;
    access.userOwns = st.st_uid == ::geteuid();
    const struct passwd* pw = ::getpwuid(st.st_uid);
    access.owner =
        pw != nullptr ? wxString::FromUTF8(pw->pw_name) : wxString::Format("%u", st.st_uid);
    const struct group* gr = ::getgrgid(st.st_gid);
    access.group =
        gr != nullptr ? wxString::FromUTF8(gr->gr_name) : wxString::Format("%u", st.st_gid);
    access.groupJoinable =
        gr != nullptr && st.st_gid != 0 && access.group != "tty" && access.group != "root";
    access.inGroup = Membership(gr);
    // The device's own name (links such as /dev/serial/by-id/... resolved),
    // which a udev rule matches.
    char* real = ::realpath(path.fn_str(), nullptr);
    const wxString realPath = real != nullptr ? wxString(real, wxConvFile) : path;
    std::free(real);
    access.kernelName = realPath.AfterLast('/');
    const struct group* serial = ::getgrnam("dialout");
    if (serial == nullptr)
        serial = ::getgrnam("uucp");
    access.serialGroup = serial != nullptr ? wxString::FromUTF8(serial->gr_name) : "dialout";
    access.inSerialGroup = Membership(serial);
    return CSerialDevicePosix::AccessDeniedAdvice(access);
}

CPortOpenAdvice OpenError(const wxString& path, int err)
{
    if (err == EACCES || err == EPERM)
        return AccessDenied(path);
    if (err == EBUSY || err == EWOULDBLOCK)
        return CPortOpenAdvice(kInUse);
    // No such path, or a device node whose hardware is gone.
    if (err == ENOENT)
        return CPortOpenAdvice(kNoSuchFile, kUnplugged);
    if (err == ENODEV)
        return CPortOpenAdvice(kNoSuchDevice, kUnplugged);
    if (err == ENXIO)
        return CPortOpenAdvice(kNoSuchAddress, kUnplugged);
    return CPortOpenAdvice::SystemText(ErrnoText(err));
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
        return Fail(
            CPortOpenAdvice(kUnsupportedRate).Set("<RATE>", wxString::Format("%d", bitRate)),
            errorText);
    // Non-blocking, so that neither the open (carrier detect) nor a read blocks:
    // every wait is a poll() with its own time-out.
    const int fd = ::open(path.fn_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(OpenError(path, errno), errorText);
    if (!::isatty(fd))
    {
        ::close(fd);
        return Fail(CPortOpenAdvice(kNotSerial), errorText);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return Fail(OpenError(path, err), errorText);
    }
    // A program that holds the port in exclusive mode without a lock keeps
    // everyone out but root (whom the kernel lets in): ask the kernel, so that
    // root does not talk over the other program either.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
    {
        ::close(fd);
        return Fail(OpenError(path, EBUSY), errorText);
    }
    if (::ioctl(fd, TIOCEXCL) != 0)
    {
        const int err = errno;
        ::close(fd);
        return Fail(OpenError(path, err), errorText);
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
        const int err = errno;
        CloseFd();
        return Fail(CPortOpenAdvice(kCannotConfigure).Set("<SYSTEM>", ErrnoText(err)), errorText);
    }

    // DTR on (the unit's interface is powered from it), RTS off. A pseudo-terminal
    // has no modem lines and refuses these calls; that is fine.
    int bits = TIOCM_DTR;
    ::ioctl(m_fd, TIOCMBIS, &bits);
    bits = TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIC, &bits);
    errorText.clear();
    ClearAdvice();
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

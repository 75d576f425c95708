/*
 * Creates a pseudo-terminal pair, publishes its slave side through a symbolic link and moves bytes
 * over the master side. Open builds everything in order and calls Close on a failure, so a
 * half-built pair does not stay open. Close can be repeated, because it resets both descriptors to
 * -1 and forgets the link.
 */
#include "SimPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{
int BaudFromSpeed(speed_t speed)
{
    // The B constants are codes that need not equal the bit rate, hence the table.
    switch (speed)
    {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    default:
        return 0;
    }
}
} // namespace

SimPty::~SimPty()
{
    Close();
}

bool SimPty::Open(const std::string& linkPath)
{
    Close();
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
    {
        // The message is built before Close, whose own system calls could overwrite errno.
        m_error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        Close();
        return false;
    }
    const char* name = ptsname(m_master);
    m_slavePath = name != nullptr ? name : "";
    m_slave = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (m_slave < 0)
    {
        m_error = "cannot open " + m_slavePath + ": " + std::strerror(errno);
        Close();
        return false;
    }
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tcsetattr(m_slave, TCSANOW, &tio);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // lstat looks at the link itself, so a link left behind whose target is gone is still found
    // and replaced.
    struct stat st;
    if (lstat(linkPath.c_str(), &st) == 0)
    {
        if (!S_ISLNK(st.st_mode))
        {
            m_error = linkPath + " exists and is not a link";
            Close();
            return false;
        }
        unlink(linkPath.c_str());
    }
    if (symlink(m_slavePath.c_str(), linkPath.c_str()) != 0)
    {
        m_error = "cannot create the link " + linkPath + ": " + std::strerror(errno);
        Close();
        return false;
    }
    // Recorded only once the link exists, so that Close after an earlier failure does not remove a
    // file that this object did not create.
    m_link = linkPath;
    return true;
}

void SimPty::Close()
{
    if (!m_link.empty())
    {
        unlink(m_link.c_str());
        m_link.clear();
    }
    if (m_slave >= 0)
        close(m_slave);
    if (m_master >= 0)
        close(m_master);
    m_slave = -1;
    m_master = -1;
}

int SimPty::SlaveBaud() const
{
    termios tio{};
    if (m_master < 0 || tcgetattr(m_master, &tio) != 0)
        return 0;
    return BaudFromSpeed(cfgetospeed(&tio));
}

void SimPty::ReleaseExclusive()
{
    if (m_slave >= 0)
        ioctl(m_slave, TIOCNXCL);
}

size_t SimPty::Read(void* buffer, size_t size)
{
    const ssize_t n = read(m_master, buffer, size);
    // A full or empty line and a real error look the same to the caller: both give 0.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t SimPty::Write(const void* data, size_t size)
{
    const ssize_t n = write(m_master, data, size);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
wxString SystemReason(int error)
{
    return wxString::FromUTF8(std::strerror(error)).Lower();
}
} // namespace

CInputFile::~CInputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CInputFile::Open(const wxString& path, uint64_t maxBytes, wxString& why)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    // O_NONBLOCK: opening a FIFO for reading otherwise waits for a writer.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        why = SystemReason(errno);
        return false;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
    {
        why = SystemReason(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        why = S_ISDIR(st.st_mode) ? wxS("is a folder") : wxS("is not a regular file");
        ::close(fd);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
    {
        why = wxString::Format(wxS("is larger than %llu bytes"),
                               static_cast<unsigned long long>(maxBytes));
        ::close(fd);
        return false;
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_size = static_cast<uint64_t>(st.st_size);
    return true;
}

long CInputFile::Read(void* buffer, size_t size, wxString& why)
{
    if (m_fd < 0)
    {
        why = wxS("not open");
        return -1;
    }
    for (;;)
    {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR)
        {
            why = SystemReason(errno);
            return -1;
        }
    }
}

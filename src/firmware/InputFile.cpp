/*
 * Opens a bounded regular file and reads it in pieces, turning each failure into a short reason
 * text. Open works on a local descriptor and stores it in m_fd only when every check has passed,
 * so after a failed Open the object is closed, Size gives 0 and Read answers "not open".
 */
#include "InputFile.h"

#include "PlatformFile.h"

#include <cerrno>
#include <cstring>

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
        PlatformFile::Close(m_fd);
}

bool CInputFile::Open(const wxString& path, uint64_t maxBytes, wxString& why)
{
    // An object may be opened again; the earlier descriptor would leak without this.
    if (m_fd >= 0)
        PlatformFile::Close(m_fd);
    m_fd = -1;
    m_size = 0;
    // The open does not block: a FIFO for reading otherwise waits for a writer.
    const int fd = PlatformFile::OpenForReading(path);
    if (fd < 0)
    {
        why = errno == EISDIR ? wxString(wxS("is a folder")) : SystemReason(errno);
        return false;
    }
    PlatformFile::Info st = {};
    // Checks the descriptor already open, not the path, so the answer holds for the very file that
    // will be read.
    if (PlatformFile::StatOpen(fd, st) != 0)
    {
        // The reason is taken before Close, which may change errno.
        why = SystemReason(errno);
        PlatformFile::Close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode))
    {
        why = S_ISDIR(st.st_mode) ? wxS("is a folder") : wxS("is not a regular file");
        PlatformFile::Close(fd);
        return false;
    }
    // A file of exactly maxBytes is accepted.
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
    {
        why = wxString::Format(wxS("is larger than %llu bytes"),
                               static_cast<unsigned long long>(maxBytes));
        PlatformFile::Close(fd);
        return false;
    }
    // A regular file never blocks; reads go on as usual.
    PlatformFile::MakeBlocking(fd);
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
        const long n = PlatformFile::Read(m_fd, buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        // A signal that interrupts the read is no error, so the read is repeated. A short count
        // goes back as it is; callers loop until 0.
        if (errno != EINTR)
        {
            why = SystemReason(errno);
            return -1;
        }
    }
}

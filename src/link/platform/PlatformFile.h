#pragma once

// The few file calls that the input readers need below the toolkit (they
// check what a name is before and after opening it, and never block on the
// open), in one spelling for both platforms. On Windows paths are wide
// strings, so any name the user can type opens; files are binary.
//
// Header only: used by the settings backups, the image files, the byte trace
// and the service record.

#include <wx/string.h>

#include <cerrno>
#include <cstddef>
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace PlatformFile
{

#ifdef _WIN32
using Info = struct _stat64;

// A FIFO or a device is no concern on Windows: its file names reach neither.
// A folder cannot be opened at all there (EACCES): it fails with EISDIR, as on
// POSIX its read would.
inline int OpenForReading(const wxString& path)
{
    const int fd = ::_wopen(path.wc_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    Info info;
    if (fd < 0 && errno == EACCES && ::_wstat64(path.wc_str(), &info) == 0 &&
        (info.st_mode & _S_IFMT) == _S_IFDIR)
        errno = EISDIR;
    return fd;
}
// Whether the system's file names can spell path at all.
inline bool Spellable(const wxString& path)
{
    return !path.empty();
}
inline int StatPath(const wxString& path, Info& info)
{
    return ::_wstat64(path.wc_str(), &info);
}
inline int StatOpen(int fd, Info& info)
{
    return ::_fstat64(fd, &info);
}
inline long Read(int fd, void* buffer, size_t size)
{
    return ::_read(fd, buffer, static_cast<unsigned>(size > 0x40000000 ? 0x40000000 : size));
}
inline int OpenForAppending(const wxString& path)
{
    return ::_wopen(path.wc_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
inline long Write(int fd, const void* data, size_t size)
{
    return ::_write(fd, data, static_cast<unsigned>(size > 0x40000000 ? 0x40000000 : size));
}
// A file on Windows never refuses a write for a while (no FIFOs there).
inline bool WaitWritable(int, int)
{
    return false;
}
inline void Close(int fd)
{
    ::_close(fd);
}
// After a non-blocking open: reads block as usual again.
inline void MakeBlocking(int) {}
// --- Shared files appended to in whole lines (WholeLineAppend) ---
// Read and append: the last byte can be looked at before a line goes on.
inline int OpenForUpdate(const wxString& path)
{
    return ::_wopen(path.wc_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
// One byte at offset (the position is of no concern: writes append).
inline bool ReadByteAt(int fd, long long offset, char& byte)
{
    return ::_lseeki64(fd, offset, SEEK_SET) == offset && ::_read(fd, &byte, 1) == 1;
}
inline bool Truncate(int fd, long long size)
{
    return ::_chsize_s(fd, size) == 0;
}
inline bool Sync(int fd)
{
    return ::_commit(fd) == 0;
}
// No lock between processes on Windows: the caller's own lock serialises
// the writers of one process.
inline bool TryLock(int)
{
    return true;
}
inline void Unlock(int) {}
#else
using Info = struct stat;

// O_NONBLOCK: opening a FIFO for reading otherwise waits for a writer.
inline int OpenForReading(const wxString& path)
{
    return ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
// Whether the system's file names can spell path at all (fn_str gives
// nothing for a name the locale's encoding cannot hold).
inline bool Spellable(const wxString& path)
{
    const wxCharBuffer name = path.fn_str();
    return name.data() != nullptr && *name.data() != '\0';
}
inline int StatPath(const wxString& path, Info& info)
{
    return ::stat(path.fn_str(), &info);
}
inline int StatOpen(int fd, Info& info)
{
    return ::fstat(fd, &info);
}
inline long Read(int fd, void* buffer, size_t size)
{
    return static_cast<long>(::read(fd, buffer, size));
}
// O_NONBLOCK: a FIFO with no reader refuses the open at once (ENXIO) instead
// of holding the program, and one whose reader stops reading makes the writer
// give up rather than hang.
inline int OpenForAppending(const wxString& path)
{
    return ::open(path.fn_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0666);
}
inline long Write(int fd, const void* data, size_t size)
{
    return static_cast<long>(::write(fd, data, size));
}
// After a write refused for now (EAGAIN): whether the file takes more within
// timeoutMs.
inline bool WaitWritable(int fd, int timeoutMs)
{
    struct pollfd p = {fd, POLLOUT, 0};
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLOUT) != 0;
}
inline void Close(int fd)
{
    ::close(fd);
}
inline void MakeBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}
// --- Shared files appended to in whole lines (WholeLineAppend) ---
// Read and append: the last byte can be looked at before a line goes on.
// O_NONBLOCK: a FIFO in its place never holds the program (it is refused).
inline int OpenForUpdate(const wxString& path)
{
    return ::open(path.fn_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0666);
}
inline bool ReadByteAt(int fd, long long offset, char& byte)
{
    return ::pread(fd, &byte, 1, static_cast<off_t>(offset)) == 1;
}
inline bool Truncate(int fd, long long size)
{
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
inline bool Sync(int fd)
{
    return ::fsync(fd) == 0;
}
// An exclusive lock on the whole file, shared by every writer that takes it
// (released when the file is closed or the process ends); false while
// another holds it.
inline bool TryLock(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}
inline void Unlock(int fd)
{
    ::flock(fd, LOCK_UN);
}
#endif

} // namespace PlatformFile

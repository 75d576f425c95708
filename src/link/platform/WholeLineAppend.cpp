#include "WholeLineAppend.h"

#include "PlatformFile.h"
#include "SystemErrorText.h"

#include <chrono>
#include <thread>

namespace
{

// Closes the file (and so gives up its lock) whichever way Append leaves.
class AppendedFile
{
public:
    explicit AppendedFile(int fd) : m_fd(fd) {}
    ~AppendedFile()
    {
        if (m_fd >= 0)
            PlatformFile::Close(m_fd);
    }
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// The lock, waited for a while: the other writer only appends one line.
bool Lock(int fd)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(WholeLineAppend::kLockWaitMs);
    while (!PlatformFile::TryLock(fd))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Opens path for appending: a regular file only (a FIFO or a device in its
// place is refused without waiting on it). -1 with why set.
int OpenRegular(const wxString& path, wxString& why)
{
    if (!PlatformFile::Spellable(path))
    {
        why = wxS("cannot be named on this system");
        return -1;
    }
    const int fd = PlatformFile::OpenForUpdate(path);
    if (fd < 0)
    {
        why = ErrnoText(errno);
        return -1;
    }
    PlatformFile::Info info;
    if (PlatformFile::StatOpen(fd, info) != 0 || (info.st_mode & S_IFMT) != S_IFREG)
    {
        why = wxS("is not a regular file");
        PlatformFile::Close(fd);
        return -1;
    }
    PlatformFile::MakeBlocking(fd);
    return fd;
}

} // namespace

bool WholeLineAppend::CheckWritable(const wxString& path, wxString& why)
{
    AppendedFile file(OpenRegular(path, why));
    return file.Fd() >= 0;
}

bool WholeLineAppend::Append(const wxString& path, const std::string& line, wxString& why)
{
    AppendedFile file(OpenRegular(path, why));
    if (file.Fd() < 0)
        return false;
    PlatformFile::Info info;
    const bool locked = Lock(file.Fd());

    // The size under the lock: the end that this line starts from.
    if (PlatformFile::StatOpen(file.Fd(), info) != 0)
    {
        why = ErrnoText(errno);
        return false;
    }
    const long long size = static_cast<long long>(info.st_size);
    std::string bytes;
    char last = '\n';
    if (size > 0 && PlatformFile::ReadByteAt(file.Fd(), size - 1, last) && last != '\n')
        bytes = "\n"; // after a fragment of an earlier write
    bytes += line;

    long written = -1;
    do
        written = PlatformFile::Write(file.Fd(), bytes.data(), bytes.size());
    while (written < 0 && errno == EINTR);
    const int writeError = errno;
    if (written != static_cast<long>(bytes.size()))
    {
        // Under the lock nobody wrote after this line's start: cut it off.
        if (written > 0 && locked)
            PlatformFile::Truncate(file.Fd(), size);
        why = written < 0 ? ErrnoText(writeError) : wxString(wxS("no space left on device"));
        return false;
    }
    if (!PlatformFile::Sync(file.Fd()))
    {
        why = ErrnoText(errno);
        return false;
    }
    if (locked)
        PlatformFile::Unlock(file.Fd());
    return true;
}

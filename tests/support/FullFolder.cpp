/*
 * Gives the calling process a view of a full disk by entering new user and mount namespaces,
 * mapping its ids, and then mounting and filling a small tmpfs. The order is fixed: the new user
 * namespace grants the right to mount, and setgroups must be denied before an unprivileged process
 * may write its group map. The process cannot step back out, so FullFoldersPossible makes its
 * attempt in a forked child and reads the answer from the exit status.
 */
#include "FullFolder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rxx4test
{
namespace
{
bool WriteText(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}
} // namespace

bool MountFullFolder(const std::string& path)
{
    // Both ids are read before unshare, because inside the new namespace they read as the overflow
    // id until the maps are written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    // The same user inside: the program runs as itself (its capabilities in
    // the namespace go with the exec).
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return false;
    // Without private propagation the new mount could spread back to the parent namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // The result is ignored: an existing folder will do, and any other failure makes the mount
    // below fail.
    mkdir(path.c_str(), 0700);
    if (mount("rxx4-full", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0700") != 0)
        return false;
    // Every block taken.
    const std::string filler = path + "/.filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0)
    {
    }
    // errno is read before close, which may overwrite it.
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

bool FullFoldersPossible()
{
    static const bool possible = []
    {
        char pattern[] = "/tmp/rxx4-full-probe-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr)
            return false;
        const std::string folder = std::string(dir) + "/full";
        const pid_t pid = fork();
        if (pid == 0)
        {
            if (!MountFullFolder(folder))
                _exit(1);
            const std::string probe = folder + "/probe";
            const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
            const bool refused = fd >= 0 && write(fd, "x", 1) < 0 && errno == ENOSPC;
            // _exit keeps the child from running the parent's exit handlers or flushing its copied
            // buffers.
            _exit(refused ? 0 : 1);
        }
        int status = -1;
        const bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
        // The tmpfs went away with the child's namespace, so the parent finds an empty folder to
        // remove.
        rmdir(folder.c_str());
        rmdir(dir);
        return ok;
    }();
    return possible;
}

} // namespace rxx4test

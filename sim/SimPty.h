#pragma once

#include <cstddef>
#include <string>

// The unit's end of the cable: a pseudo-terminal pair whose slave side is
// reachable through a link at a path the caller chooses.
//
// The master side is non-blocking. The unit also keeps the slave open itself,
// so that reads on the master do not fail while the program has the port closed
// (between two runs, or while it reopens the port). The slave starts raw at
// 115200 bit/s, so nothing is echoed before the program sets the line up.
//
// Threads: one thread. Close() (also run by the destructor) removes the link.
class SimPty
{
public:
    SimPty() = default;
    ~SimPty();
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;

    // Opens the pair and makes linkPath a symbolic link to the slave (an existing
    // link at that path is replaced; any other file there is an error). On false,
    // error() says why.
    bool Open(const std::string& linkPath);
    void Close();

    int MasterFd() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }
    const std::string& Error() const { return m_error; }

    // The speed the program set on its side of the line, in bit/s (from the
    // terminal settings that the master shares with the slave); 0 if unknown.
    int SlaveBaud() const;

    // A pty keeps the exclusive-use flag (TIOCEXCL) that the program set after
    // the program has closed it, as long as the master is open, so an ordinary
    // user could not open the link a second time (a real port drops the flag on
    // the last close). The unit therefore clears it regularly; exclusive use
    // between programs still holds through their advisory lock (flock).
    void ReleaseExclusive();

    // Non-blocking transfers: the number of bytes moved, 0 when none could be.
    size_t Read(void* buffer, size_t size);
    size_t Write(const void* data, size_t size);

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::string m_link;
    std::string m_error;
};

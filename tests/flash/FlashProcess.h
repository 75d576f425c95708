#pragma once

// The real rxx4-flash, started as a script starts it: in a scratch folder of
// its own (its log.txt lands there; HOME and XDG_DATA_HOME point into it, so
// settings backups do too), with DISPLAY unset, TERM=xterm and RXX4_PORTS
// empty unless a test says otherwise, its standard output on a file or on a pseudo-terminal.

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace rxx4test
{

// A folder of the scratch folder (name) on a full disk (MountFullFolder);
// workIn: the program's working folder (so its log.txt goes there).
struct FlashFullFolder
{
    std::string name;
    bool workIn = false;
};

class FlashProcess
{
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;
    using FullFolder = FlashFullFolder;

    // Starts rxx4-flash with args. onTerminal: its standard input and output are
    // a pseudo-terminal (as in a technician's shell) rather than files, columns
    // wide. asNobody: it runs as the user nobody (the test must run as root).
    // full: a folder of its scratch folder on a full disk (none by default).
    explicit FlashProcess(const std::vector<std::string>& args, const Environment& env = {},
                          bool onTerminal = false, int columns = 120, bool asNobody = false,
                          const FullFolder& full = {});
    ~FlashProcess(); // kills it if it still runs, removes the folder
    FlashProcess(const FlashProcess&) = delete;
    FlashProcess& operator=(const FlashProcess&) = delete;

    // Waits at most timeoutMs for the end; the exit status, or -1 when it did
    // not end in time (it is killed then) or ended by a signal.
    int Wait(int timeoutMs = 60000);
    // Sends a signal (SIGINT: Ctrl+C).
    void Signal(int signal) const;
    // With a pseudo-terminal: types text as a person at the keyboard.
    void Type(const std::string& text) const;
    // Waits at most timeoutMs until the output holds part (on a pseudo-terminal
    // or in the output file).
    bool WaitForOutput(const std::string& part, int timeoutMs);

    const std::string& Dir() const { return m_dir; }
    // Standard output (everything the terminal received, with a pseudo-terminal).
    std::string Output();
    std::string Errors() const;
    std::string Log() const; // log.txt
    // The lines of the output.
    std::vector<std::string> OutputLines();

private:
    void Drain(int timeoutMs); // reads what the terminal has (pseudo-terminal only)

    std::string m_dir;
    pid_t m_pid = -1;
    int m_master = -1;
    std::string m_terminalText;
    int m_status = -1;
};

// Runs rxx4-flash to its end: the exit status (see Wait).
int RunFlash(const std::vector<std::string>& args, std::string* out = nullptr,
             std::string* err = nullptr, std::string* log = nullptr, int timeoutMs = 60000);

// The path of rxx4-flash.
const char* FlashPath();

// Files of each kind, written once per test program by rxx4-export-images:
// their folder ("R514_ZN782M_XM.s28", "ZN782.bin", "KD600_master.txt", ...).
const std::string& ExampleImages();
// One of them by its name.
inline std::string Image(const std::string& name)
{
    return ExampleImages() + "/" + name;
}

} // namespace rxx4test

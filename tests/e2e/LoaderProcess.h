#pragma once

// The real rxx4-loader, started as a user or a script starts it, on the X
// display of the test run (scripts/test runs everything under xvfb-run). A test
// drives it from outside as a person would: it waits for windows by their
// title, closes them as a window manager does, types keys into them, and reads
// the exit status and the log file the program wrote.
//
// The virtual X server has no window manager: top-level windows are children of
// the root, and a window gets the keyboard only when it is given the focus.

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Xlib's display, declared here so that its macros stay out of the tests.
struct _XDisplay;

namespace rxx4test
{

// An X window id (Xlib's Window); 0 is none.
using Window = unsigned long;

class LoaderProcess
{
public:
    // Environment variables for the program: name and value.
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts rxx4-loader with args in a fresh scratch folder (its working
    // directory, so log.txt lands there), with env added to the test's own
    // environment. Unless env names RXX4_PORTS, the program gets it empty: its
    // port list is then empty, so no test ever reaches a real serial port of
    // the machine. Check IsRunning() afterwards. fullFolder (an absolute path, or
    // empty): a folder that the program sees on a full disk (MountFullFolder).
    explicit LoaderProcess(const std::vector<std::string>& args, const Environment& env = {},
                           const std::string& fullFolder = std::string());
    // Kills the program if it still runs and removes the folder.
    ~LoaderProcess();
    LoaderProcess(const LoaderProcess&) = delete;
    LoaderProcess& operator=(const LoaderProcess&) = delete;

    bool IsRunning() const { return m_pid > 0 && m_display != nullptr; }
    pid_t Pid() const { return m_pid; }
    const std::string& Dir() const { return m_dir; }

    // The program's viewable top-level window with this title, or 0.
    Window FindWindow(const std::string& title) const;
    // Waits at most timeoutMs for that window; 0 when it did not appear (or the
    // program ended first).
    Window WaitForWindow(const std::string& title, int timeoutMs = 30000);
    // Every title of the program's viewable windows seen by the waits so far.
    const std::vector<std::string>& TitlesSeen() const { return m_titlesSeen; }

    // The close box, as a window manager sends it (WM_DELETE_WINDOW).
    void Close(Window window) const;
    // Gives window the keyboard and types the keys (X key names, "Tab",
    // "space", "Return"), one after the other. A key may name modifiers held
    // down with it: "alt+n" (a button's mnemonic), "ctrl+shift+l".
    void TypeKeys(Window window, const std::vector<std::string>& keys) const;
    // Accepts the end-user agreement the program shows at start-up: "I Agree"
    // follows the agreement text in the keyboard order. False when the
    // agreement window did not appear.
    bool AcceptAgreement();

    // Waits at most timeoutMs for the program to end. True when it ended; its
    // exit status (0..255) is then in *status, or -1 when a signal ended it.
    bool WaitForExit(int* status, int timeoutMs = 30000);

    // The paths the program holds open now (targets of /proc/<pid>/fd).
    std::vector<std::string> OpenFiles() const;
    // The lines of log.txt without their "[date time]: " stamps.
    std::vector<std::string> LogMessages() const;
    // Waits at most timeoutMs until log.txt has a line equal to message.
    bool WaitForLogMessage(const std::string& message, int timeoutMs = 30000) const;
    // Whether log.txt has a line equal to message now.
    bool HasLogMessage(const std::string& message) const;
    // The first line of log.txt that starts with prefix, or "".
    std::string LogMessageStartingWith(const std::string& prefix) const;

    // Presses Next (its mnemonic, Alt+N) on the wizard's page until a line
    // starting with prefix is logged; a page still being put up takes no
    // click, so Next is pressed again (at most five times, two seconds apart),
    // never after the line came. False when it never came.
    bool PressNextUntilLogged(Window wizard, const std::string& prefix);

private:
    void NoteTitles();

    std::string m_dir;
    pid_t m_pid = -1;
    _XDisplay* m_display = nullptr;
    std::vector<std::string> m_titlesSeen;
};

// Writes a file in folder and returns its path.
std::string WriteTestFile(const std::string& folder, const std::string& name,
                          const std::string& content);

} // namespace rxx4test

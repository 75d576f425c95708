/*
 * Wraps the few console questions the program asks, written twice over: with Win32 console calls,
 * and with isatty, ioctl and poll elsewhere. The functions keep no state between calls. The wait
 * consumes the input it looks at, so nothing else can read that input afterwards.
 */
#include "FlashConsole.h"

#ifdef _WIN32
#include <windows.h>

#include <io.h>

bool StdoutIsTerminal()
{
    return ::_isatty(1) != 0;
}

bool StdinIsTerminal()
{
    return ::_isatty(0) != 0;
}

bool TerminalTakesCursorCodes()
{
    return true;
}

int TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return 0;
    // Both edges belong to the window: Left 0 and Right 79 make 80 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

ConsoleInput WaitForConsoleLine(int timeoutMs)
{
    // A console handle is signalled by any input event (keys up and down,
    // the mouse, focus); only a key press of Enter ends the wait.
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    const DWORD waited = ::WaitForSingleObject(input, static_cast<DWORD>(timeoutMs));
    if (waited == WAIT_TIMEOUT)
        return ConsoleInput::Nothing;
    if (waited != WAIT_OBJECT_0)
        return ConsoleInput::Ended;
    INPUT_RECORD records[64];
    DWORD count = 0;
    // Takes up to 64 waiting events at once. Events read along with an Enter are dropped with it.
    if (!::ReadConsoleInputW(input, records, 64, &count))
        return ConsoleInput::Ended;
    for (DWORD i = 0; i < count; ++i)
    {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
            r.Event.KeyEvent.wVirtualKeyCode == VK_RETURN)
            return ConsoleInput::Enter;
    }
    return ConsoleInput::Nothing;
}

#else
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

bool StdoutIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

bool StdinIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool TerminalTakesCursorCodes()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

int TerminalColumns()
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

ConsoleInput WaitForConsoleLine(int timeoutMs)
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeoutMs);
    // 0 is the timeout; a negative result, as when a signal interrupts poll, also counts as
    // nothing, so the caller gets control back.
    if (ready <= 0)
        return ConsoleInput::Nothing;
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got <= 0)
        return ConsoleInput::Ended;
    // One byte is read per call: the line "ab" gives Nothing twice, then Enter for its newline.
    return c == '\n' ? ConsoleInput::Enter : ConsoleInput::Nothing;
}
#endif

#pragma once

// The console below the toolkit: whether a stream is a terminal, and a wait
// for one key press on standard input that can be given up every so often.
// One spelling for POSIX and Windows.

// Whether standard output (or input) is a terminal (a console on Windows).
bool StdoutIsTerminal();
bool StdinIsTerminal();
// Whether the terminal on standard output understands cursor movement: not
// when TERM is unset, empty or "dumb" (an editor's shell, a serial console).
// Windows consoles always do.
bool TerminalTakesCursorCodes();
// The width of the terminal on standard output in columns; 0 when unknown.
int TerminalColumns();

enum class ConsoleInput
{
    Enter,   // a line was ended (Enter pressed)
    Nothing, // nothing within the time
    Ended,   // the input is closed or broken
};
// Waits up to timeoutMs for standard input; says whether a line was ended.
// Other input is taken and dropped. Main thread.
ConsoleInput WaitForConsoleLine(int timeoutMs);

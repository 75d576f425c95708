#pragma once

#include <string>
#include <vector>

// What rxx4-flash needs of a Windows console and command line, in one place;
// on POSIX systems both are no-ops.

// The program's arguments in UTF-8. On Windows they are taken from the wide
// command line (CommandLineToArgvW): the narrow argv holds them in the ANSI
// code page, or in UTF-8 only where Windows honours the manifest's code page
// (Windows 10 1903 and later), so a file named "Gerät.s2" would not be found
// elsewhere. On POSIX, argv as it is. Values() stays valid, and its strings
// unchanged, as long as the object lives; Values()[Count()] is null.
class Utf8Arguments
{
public:
    Utf8Arguments(int argc, char** argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    int Count() const { return static_cast<int>(m_values.size()); }
    char** Values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_values;
    std::vector<char*> m_pointers;
};

// Turns on the processing of escape sequences (cursor moves, line erasure)
// for the console that standard output writes to. True where the console
// now takes them (always on POSIX terminals); false on a console that cannot
// (Windows before 10) or when standard output is no console: then the
// caller prints plain lines, without escape sequences. Main thread, once.
bool EnableConsoleEscapes();

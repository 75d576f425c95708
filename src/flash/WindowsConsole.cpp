/*
 * Builds an argument vector that owns its strings and switches a console to escape sequences, with
 * one implementation for Windows and one for other systems. Each constructor stores every string
 * first and takes the pointers afterwards.
 */
#include "WindowsConsole.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

namespace
{

std::string Utf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminating null, so 1 means an empty text and 0 a failed conversion.
    if (size <= 1)
        return std::string();
    std::string result(static_cast<size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr)
    {
        for (int i = 0; i < count; ++i)
            m_values.push_back(Utf8(wide[i]));
        ::LocalFree(wide);
    }
    else
    {
        for (int i = 0; i < argc; ++i)
            m_values.push_back(argv[i]);
    }
    // Taken only once m_values has stopped growing: a reallocation could move the strings and
    // leave earlier pointers dangling.
    for (std::string& value : m_values)
        m_pointers.push_back(value.data());
    m_pointers.push_back(nullptr);
}

bool EnableConsoleEscapes()
{
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which is how redirected output is recognised.
    if (out == INVALID_HANDLE_VALUE || !::GetConsoleMode(out, &mode))
        return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        return true;
    return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

#else

Utf8Arguments::Utf8Arguments(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        m_values.push_back(argv[i]);
    for (std::string& value : m_values)
        m_pointers.push_back(value.data());
    m_pointers.push_back(nullptr);
}

bool EnableConsoleEscapes()
{
    return true;
}

#endif

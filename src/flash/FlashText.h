#pragma once

// Texts as rxx4-flash writes and reads them: UTF-8 on every system.

#include <wx/string.h>

#include <string>

inline std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

inline wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

#pragma once

// Test executables replace the toolkit's assert handler: the default one on GTK
// opens a modal dialog, which hangs a run without a user. Here a toolkit
// assert is printed and fails the running test instead.

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

#include <cstdio>

namespace rxx4test
{
inline void FailTestOnToolkitAssert(const wxString& file, int line, const wxString& func,
                                    const wxString& cond, const wxString& msg)
{
    const wxString text = wxString::Format("toolkit assert %s failed in %s() at %s:%d: %s", cond,
                                           func, file, line, msg);
    std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
    ADD_FAILURE_AT(file.utf8_str(), line) << text.utf8_str();
}

inline void InstallToolkitAssertHandler()
{
    wxSetAssertHandler(FailTestOnToolkitAssert);
}
} // namespace rxx4test

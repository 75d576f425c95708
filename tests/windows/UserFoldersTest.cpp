// Where the settings backups and the log's fallback go on Windows: the user's
// roaming and local application-data folders, found without HOME (which
// Windows does not set) and whatever the XDG variables say.
#include "LogFile.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace
{

bool SameFolder(const wxString& a, const wxString& b)
{
    return wxFileName::DirName(a).SameAs(wxFileName::DirName(b));
}

TEST(UserFolders, BackupsRoamAndTheLogFallbackStaysLocal)
{
    wxString appData, localAppData;
    ASSERT_TRUE(wxGetEnv("APPDATA", &appData));
    ASSERT_TRUE(wxGetEnv("LOCALAPPDATA", &localAppData));
    wxUnsetEnv("HOME");
    wxSetEnv("XDG_DATA_HOME", "C:\\elsewhere");
    wxSetEnv("XDG_STATE_HOME", "C:\\elsewhere");

    EXPECT_PRED2(SameFolder, LogFile::DataFolder(), appData + "\\rxx4-loader");
    EXPECT_PRED2(SameFolder, LogFile::StateFolder(), localAppData + "\\rxx4-loader");
}

} // namespace

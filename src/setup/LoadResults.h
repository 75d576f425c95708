#pragma once

// The result texts a module load leaves for the summary page (the setup's
// m_moduleResult). They are the program's own words and are shown as they are,
// untranslated.

#include <wx/chartype.h>

namespace LoadResults
{
constexpr const wxChar* kProgramOk = wxS("Program OK");
// The loader could not be started, or would not begin (hand-over, start byte,
// current checksums, sector map, memory).
constexpr const wxChar* kError = wxS("Error");
// The image did not get across (a loader that stopped acknowledging or
// stopped asking for the next image).
constexpr const wxChar* kProgramError = wxS("Program Error");
// The image went across but the checksum the loader reported afterwards is
// missing or different.
constexpr const wxChar* kChecksumError = wxS("Checksum Error");
// The load was not started: the user chose to keep the unit as it is (some
// of its user settings could not be read, and a load would reset them).
constexpr const wxChar* kNotLoaded = wxS("Not loaded");
// The user stopped the run while this module was on its way (nothing new was
// begun after the stop; what had begun was finished where it could be).
constexpr const wxChar* kStopped = wxS("Stopped");
} // namespace LoadResults

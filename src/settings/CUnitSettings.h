#pragma once

#include <wx/string.h>

#include <map>

class CComPort;
class CProgressSink;

// The unit's user settings: an ordered map from key to value over the fixed
// table of DefaultSettings.h. The map always holds exactly the table's keys;
// retrieval changes only values. Keys are ordered by plain comparison of their
// character codes (case-sensitive, a prefix first): that is the restore order.
//
// Threads: no lock. Owned by the upgrade setup; the transfers run on the worker
// of the main MCU step, nothing else touches the map meanwhile.
class CUnitSettings
{
public:
    using Map = std::map<wxString, wxString>;

    CUnitSettings(); // holds the defaults
    virtual ~CUnitSettings();

    // Empties the map and fills it from the default table.
    void ResetToDefaults();

    // Asks the unit for all its settings (one batched query of the 22 groups)
    // and merges every reply line over the stored values: lines are read until
    // none arrives within 1000 ms (or the line bound is hit, which is logged).
    // Keys are matched exactly, or else without regard to letter case (the value
    // is stored under the table's spelling); unknown keys change nothing.
    // mainVersion is the main firmware version detected before any load (see
    // AdjustRetrievedLine). With logSettings, changed values, unknown keys and
    // lines without "=" are logged.
    void RetrieveFromUnit(CComPort& port, const wxString& mainVersion, bool logSettings);

    // Writes every setting back in map order as key=value, waiting up to 50 ms
    // per reply line for a line that contains the key; no retry, no abort.
    // progress gets 100*k/N before the k-th command is sent (N = 615). With
    // logSettings, unacknowledged commands are logged. The map is unchanged.
    void RestoreToUnit(CComPort& port, CProgressSink& progress, bool logSettings);

    const Map& GetMap() const { return m_settings; }
    // The stored value of key, or an empty text when the key is not in the table.
    wxString GetValue(const wxString& key) const;

    // Units whose main firmware is older than "v1.37" (plain comparison of the
    // texts; an empty version is older) report the tuner source's video format
    // wrongly: a reply line for Source10.VideoFormat (any letter case) then becomes
    // "Source10.VideoFormat=Tuner". Other lines are left unchanged.
    static void AdjustRetrievedLine(wxString& line, const wxString& mainVersion);

    // Bound on the number of lines one retrieval reads (default 20000, far
    // above the 615 a unit sends); tests lower it.
    void SetRetrieveLineLimit(int maxLines) { m_retrieveLineLimit = maxLines; }
    static constexpr int kDefaultRetrieveLineLimit = 20000;

private:
    Map m_settings;
    int m_retrieveLineLimit = kDefaultRetrieveLineLimit;
};

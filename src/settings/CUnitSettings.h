#pragma once

#include <wx/string.h>

#include <map>
#include <set>
#include <vector>

class CComPort;
class CProgressSink;

// The unit's user settings: an ordered map from key to value over the fixed
// table of DefaultSettings.h. The map always holds exactly the table's keys;
// retrieval changes only values. Keys are ordered by plain comparison of their
// character codes (case-sensitive, a prefix first): that is the restore order.
//
// Beside the values it keeps which keys the unit reported since the last
// ResetToDefaults (by retrieval, or read from a backup file). Only those are
// ever written back: a key the unit did not report keeps whatever the unit
// holds, never a factory default over an owner's setting that was not read.
//
// Values are texts of characters 0..255, one per byte received from the unit;
// the restore sends them back as the same bytes.
//
// Threads: no lock. Owned by the upgrade setup; the transfers run on the worker
// of the main MCU step, nothing else touches the map meanwhile.
class CUnitSettings
{
public:
    using Map = std::map<wxString, wxString>;

    CUnitSettings(); // holds the defaults
    virtual ~CUnitSettings();

    // Empties the map, fills it from the default table and forgets which keys
    // were reported.
    void ResetToDefaults();

    // Asks the unit for all its settings (one batched query of the 22 groups)
    // and merges every reply line over the stored values: lines are read until
    // none arrives within 1000 ms (or the line bound is hit, which is logged).
    // Groups with a table key not reported yet (a group that sent nothing, or
    // only some of its keys) are then asked once more, in one batch of just
    // those groups ("settings asked again: Zone2, Preset3"), and read the same
    // way. Every key a reply line names counts as reported, also when its value
    // equals the stored one. Then logs "settings read: N of 615" (N = keys
    // reported since the reset), "settings group not answering: G" for each
    // group with no key reported and "settings missing from G: A, B.C" (the
    // sub-keys) for each group with only some, in query order.
    // Keys are matched exactly, or else without regard to letter case (the value
    // is stored under the table's spelling); unknown keys change nothing.
    // mainVersion is the main firmware version detected before any load (see
    // AdjustRetrievedLine). With logSettings, changed values, unknown keys and
    // lines without "=" are logged.
    // A failed write of the queries ends the retrieval at once (logged).
    void RetrieveFromUnit(CComPort& port, const wxString& mainVersion, bool logSettings);

    // Takes the reply lines that have already arrived (no waiting) as a
    // retrieval does: lines of a group that paused longer than the retrieval's
    // second of silence. Returns how many keys were newly reported; when any
    // were, logs "settings read late: K more, N of 615".
    int TakeLateLines(CComPort& port, const wxString& mainVersion, bool logSettings);

    // Table keys not reported since the reset, and the groups they belong to
    // (in query order).
    size_t GetMissingCount() const { return m_settings.size() - m_reported.size(); }
    std::vector<wxString> GetMissingGroups() const;

    // Writes every reported setting back in map order as key=value (as Latin-1
    // bytes: CComPort::WriteCommandLatin1), waiting up to 50 ms per reply line
    // (plus the round trip of a port on the network, CComPort::AnswerSlackMs)
    // for a line that contains the key (the unit's confirmation); no retry.
    // A confirmation that comes late, while the next key is awaited, still
    // counts for its key. Keys not reported are not sent. progress gets 100*k/N
    // before the k-th command is sent (N = the number of reported keys;
    // nothing when N is 0). A failed write ends the restore at once (the keys
    // not sent count as not confirmed; logged).
    // Logs "N of M settings restored" (M = the reported keys), then one line
    // "settings not restored: G.A, G.B" per group naming each key the unit did
    // not confirm, and "restore user settings complete" only when it confirmed
    // every one. With logSettings, unconfirmed commands are logged as sent.
    // Returns N, the number of settings the unit confirmed. The map is unchanged.
    int RestoreToUnit(CComPort& port, CProgressSink& progress, bool logSettings);

    // Stores value for the table key that key names (exactly, or else without
    // regard to letter case) and marks it reported. False, and nothing changes,
    // when key is not in the table. (A backup file read back uses this.)
    bool SetReportedValue(const wxString& key, const wxString& value);
    // Whether the unit reported key (the table's spelling) since the reset.
    bool IsReported(const wxString& key) const { return m_reported.count(key) != 0; }
    // How many keys were reported since the reset (0 to 615).
    size_t GetReportedCount() const { return m_reported.size(); }

    const Map& GetMap() const { return m_settings; }
    // The stored value of key, or an empty text when the key is not in the table.
    wxString GetValue(const wxString& key) const;

    // Units whose main firmware is older than "v1.37" (plain comparison of the
    // texts; an empty version is older) report the tuner source's video format
    // wrongly: a reply line for Source10.VideoFormat (any letter case) then becomes
    // "Source10.VideoFormat=Tuner". Other lines are left unchanged.
    static void AdjustRetrievedLine(wxString& line, const wxString& mainVersion);

    // Takes one reply line of a retrieval into the map, as RetrieveFromUnit
    // does with each line it reads: AdjustRetrievedLine, then a line
    // "key=value" whose key names a table key (exactly, or else ignoring case)
    // stores the value and marks the key reported; the key's group goes into
    // heardGroups. Lines without "=", with an empty key or an unknown key change
    // nothing (with logSettings they are logged, and so are changed values).
    void TakeReplyLine(wxString line, const wxString& mainVersion, bool logSettings,
                       std::set<wxString>& heardGroups);

    // Bound on the number of lines one retrieval reads (default 20000, far
    // above the 615 a unit sends); tests lower it.
    void SetRetrieveLineLimit(int maxLines) { m_retrieveLineLimit = maxLines; }
    static constexpr int kDefaultRetrieveLineLimit = 20000;

private:
    // The table key that key names (exactly, or else ignoring case); end() if none.
    Map::iterator FindKey(const wxString& key);
    // Sends the queries of groups and merges the replies until a second of
    // silence. False when the write failed or the line bound ended the reading
    // (linesRead counts over both asks); both are logged.
    bool AskGroups(CComPort& port, const std::vector<wxString>& groups, const wxString& mainVersion,
                   bool logSettings, int& linesRead);
    // How many keys of group were reported, and how many the table holds.
    size_t ReportedInGroup(const wxString& group, size_t* tableKeys = nullptr) const;

    Map m_settings;
    std::set<wxString> m_reported; // table keys the unit reported since the reset
    int m_retrieveLineLimit = kDefaultRetrieveLineLimit;
};

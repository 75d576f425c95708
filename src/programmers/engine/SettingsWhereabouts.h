#pragma once

// Where a unit's user settings are after a run, for both front ends'
// summaries: whether the unit holds fewer of them than were read or named
// (a restore the unit did not confirm whole, a main load begun after the
// settings were read that never reached the restore), how many it took, and
// the file that holds them all.
//
// Threads: any; reads the setup only (its owner's thread).

#include <wx/string.h>

class CUpgradeSetup;

struct SettingsWhereabouts
{
    bool notAllBack = false; // the unit lacks some of its owner's settings
    int restored = 0;        // confirmed by the unit in this run
    int total = 0;           // read from the unit (or from the file named)
    wxString file;           // the backup saved before the load, else the file named; may be empty
    // The unit read at factory values: the newest earlier backup of it ("" otherwise).
    wxString earlierBackup;
};

SettingsWhereabouts FindSettingsWhereabouts(const CUpgradeSetup& setup);

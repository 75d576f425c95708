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

// How many user settings a main load of this run left at their factory
// values: a new main image starts with them all reset, and only those the
// restore brought back are the owner's again (all of them with no restore).
// -1 when no main image was loaded or the unit was revived from its boot ROM
// (it had no settings to keep).
int SettingsResetCount(const CUpgradeSetup& setup);

#pragma once

// Which of the four module loads apply to a run, decided from the run's
// setup alone, so that the wizard's programmer steps and any other front end
// choose the same loads.

class CUpgradeSetup;

// The main MCU: its load is chosen, a changed build needs it first, the unit
// is in recovery mode, or a settings file is to be written back (then only
// the settings, no firmware).
bool MainLoadApplies(const CUpgradeSetup& setup);
// The DSP board: its load is chosen.
bool DspLoadApplies(const CUpgradeSetup& setup);
// The ZN782 video board (the HX400 board): the video load is chosen and the
// selected build has that board.
bool ZN782LoadApplies(const CUpgradeSetup& setup);
// The ZN782M video board (the HX420 and HX450 boards): the video load is
// chosen and the selected build has one of them.
bool ZN782MLoadApplies(const CUpgradeSetup& setup);

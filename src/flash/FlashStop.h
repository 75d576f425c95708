#pragma once

// Ctrl+C (SIGINT) and SIGTERM.
//
// The first asks every unit to stop: nothing new that changes a unit begins
// any more (no loader, no module, no retry), while a main firmware image under
// way and the settings restore after it finish (a main image cut off leaves
// the unit with only its boot ROM). Board loads stop between blocks; waits
// and searches end at once.
// The second ends the program at once, with status 5: the action set with
// SetFlashHardStopAction runs first (on a thread of its own, within about
// 50 ms; it logs why and what each unit was doing), then the process ends.

#include <functional>

// Installs the handlers and starts the thread that carries out a second
// stop. Main thread, once.
void InstallFlashStopHandlers();
// True once a stop was asked. Any thread.
bool FlashStopRequested();
// What runs before the process ends after a second stop (it must not wait
// for the units' workers). Any thread; replaces the one set before.
void SetFlashHardStopAction(std::function<void()> action);

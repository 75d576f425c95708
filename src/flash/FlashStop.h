#pragma once

// Ctrl+C (SIGINT) and SIGTERM: the first asks every unit to stop between
// blocks; the second ends the program at once (status 5).

// Installs the handlers. Main thread, once.
void InstallFlashStopHandlers();
// True once a stop was asked. Any thread.
bool FlashStopRequested();

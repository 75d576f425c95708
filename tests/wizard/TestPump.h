#pragma once

// Helpers for GUI tests: the GUI thread is the test thread, so tests pump the
// toolkit's events themselves while they wait for workers, timers and posted
// events.

#include <functional>

// Dispatches pending events (posted events, CallAfter calls, timers, GTK
// work) until done() is true or timeoutMs has passed. Returns done()'s last
// value. Safe to call from inside an event handler (it never yields
// recursively).
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Dispatches what is pending now, for at least minMs (default: one pass).
void PumpEvents(int minMs = 0);

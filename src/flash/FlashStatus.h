#pragma once

// The exit status of a run of several units (several ports, or a shift):
// the first of usage, interrupted, failed, settings missing, port not opened
// and not found that any unit ended with; 0 when every unit ended 0.

#include <vector>

int CombinedFlashStatus(const std::vector<int>& statuses);

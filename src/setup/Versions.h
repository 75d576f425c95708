#pragma once

// Firmware version texts of the unit's modules: "v", one digit 1-9, ".", two
// digits, an optional letter and an optional " beta " followed by a number, for
// example "v1.41", "v1.02c", "v1.44 beta 3". Letter case of the pattern is ignored.
// Safe to call from any thread.

#include <wx/string.h>

// Splits a version text. major is the digit after "v", minor the two digits after
// the dot, letter the letter as written (a space when there is none), beta the
// number after " beta " (2147483647 for a release or a " beta " without a number,
// so that a release ranks above each of its betas).
// Returns false, with the outputs partly written, when the text has another form
// or its beta number does not fit an int.
bool ParseVersion(const wxString& text, int& major, int& minor, int& beta, wxChar& letter);

// Compares version a (the one that could be loaded) with b (the one found).
// 1: a is newer, or the two cannot be compared (either text malformed, or the
//    letters differ, letter case included); -1: a is older; 0: the same version.
int CompareVersions(const wxString& a, const wxString& b);

#pragma once

#include <wx/string.h>

// HTML fragments listing the built-in firmware versions, for the versions dialog. Each
// returns a new text; they show the built-in versions even when file images are loaded.

// Table of the twelve main-MCU images: model, video board, tuner, version; consecutive
// rows with the same model, and with the same video board, share a spanning cell.
wxString BuildMcuVersionTable();
// Table of the four DSP image sets: board name and version.
wxString BuildDspVersionTable();
// "<td>v1.02</td>" and "<td>v1.11</td>": the version cells of the two video boards.
wxString BuildZN782VersionCell();
wxString BuildZN782MVersionCell();

#pragma once

// One attempt at loading one of the unit's modules: the shape every
// programmer has (main MCU, DSP, ZN782, ZN782M), so that the retry loop
// (RunWithRetry) and the front ends treat them alike.

#include <wx/string.h>

class CModuleProgrammer
{
public:
    virtual ~CModuleProgrammer() = default;

    // One attempt on the programmer's open port. True when the module is
    // loaded. result gets the attempt's summary text ("Program OK", "Error",
    // "Program Error", "Checksum Error").
    virtual bool Load(wxString& result) = 0;
};

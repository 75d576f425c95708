#pragma once

// One attempt at loading the ZN782 video board (HX400), window-free.
//
// The running main firmware takes the ZN782 loader (DownloadBootLoader). The
// loader gets the start byte 0x00 and answers "OK" within 1000 ms; then the
// whole 512 KiB image goes across in blocks of 128 bytes, each acknowledged by
// "OK" within 10000 ms, at most 64 blocks (8192 bytes) unacknowledged
// (UnitProtocol::SendBlocks); finally the loader reports the CRC-32 of what it
// received within 10000 ms.
//
// Log lines: "start HX400 upgrade", "error initiating program mode",
// "programming error", "program OK", "checksum OK" / "checksum error", "HX400
// upgrade completed successfully" (and those of UnitProtocol.h).
//
// Holds references only: the port (open), the catalogue and the feedback must
// outlive it. One thread (the video step's worker).

#include "CModuleProgrammer.h"

#include <wx/string.h>

class CComPort;
class CLoadFeedback;
class CUpgradeDataZN782;

class CZN782Programmer : public CModuleProgrammer
{
public:
    CZN782Programmer(CComPort& port, CUpgradeDataZN782& data, CLoadFeedback& feedback)
        : m_port(port), m_data(data), m_feedback(feedback)
    {
    }

    // One attempt. True when the image went across and the CRC came back
    // equal. result gets the summary text: "Program OK", "Error" (loader not
    // started, or no "OK" after the start byte), "Program Error" (a block not
    // acknowledged) or "Checksum Error".
    bool Load(wxString& result) override;

private:
    CComPort& m_port;
    CUpgradeDataZN782& m_data;
    CLoadFeedback& m_feedback;
};

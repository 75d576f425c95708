#pragma once

// The unit's command protocol over an open port.
//
// The main firmware speaks text: the PC sends CR, a command, CR; a query is a
// dotted key and "?" ("Main.Version?"), and the unit answers with a line of the
// key, "=" and the value, in any letter case, possibly after lines nobody asked
// for. Once a boot loader has been handed over (DownloadBootLoader), raw bytes
// pass instead: blocks of firmware, the two-byte acknowledgement "OK", and
// 32-bit numbers most significant byte first.
//
// Window-free: the module programmers call these with the run's port and
// their feedback as the progress sink; tests call them against the simulated
// unit. They run on one thread per port (the one that loads), log only the
// lines named below, and report success as bool.

#include <wx/string.h>

#include <cstdint>
#include <functional>

class CComPort;
class CPatientLink;
class CProgressSink;

namespace UnitProtocol
{

// The bit rate of the main firmware's text protocol and of every loader it
// hands over to (the MCU's boot ROM alone talks at 9600 bit/s, CBootRom).
constexpr int kLinkRate = 115200;

// Sends "<key>?" and waits up to timeoutMs for the line "<key>=..." (letter
// case ignored, other lines skipped). Returns the text after the first "=",
// or an empty text when no such line came (at once when the query could not be
// written). Logs nothing itself.
wxString QueryValue(CComPort& port, const wxString& key, int timeoutMs);

// Asks the main firmware to take a boot loader ("Main.Upgrade=Boot", answered
// by "Main.Upgrade=OK" within 3000 ms), sends the loader's length bytes 100 ms
// later in one write, and waits up to 3000 ms for a line matching readyPattern
// (the loader's announcement, letter case ignored). A write the port does not
// take ends it at once. Logs "download boot loader OK" or "download boot
// loader error".
bool DownloadBootLoader(CComPort& port, const unsigned char* image, int length,
                        const wxString& readyPattern);

// Ends a module-load attempt: a 50 ms line break (the unit leaves any loader
// and restarts its main firmware), a 2000 ms pause, and then everything the
// port received meanwhile is discarded, so that late bytes of the attempt
// (acknowledgements, a checksum after its time-out) cannot be taken as the
// start of the next reply.
void BreakAndSettle(CComPort& port);
// The same, with the pause in slices that ask stop (may be empty: never)
// between them. False, at once and with nothing discarded, once stopped.
bool BreakAndSettle(CComPort& port, const std::function<bool()>& stop);

// In which order SendBlocks sends the blocks of an image. The video loaders
// take them from the first byte on; the main MCU loader writes its flash from
// the top down and takes the last block first (the blocks are then counted
// from the end: the one that holds byte 0 may be short).
enum class BlockOrder
{
    FirstToLast,
    LastToFirst,
};

// Sends length bytes in blocks of blockSize, in the given order; the loader
// acknowledges each block with "OK". At most window / blockSize blocks are
// unacknowledged: an acknowledgement is read (within ackTimeoutMs) only when
// that many are outstanding, and the ones still due at the end. progress (may
// be null) gets the bytes sent so far * 100 / length before each block (it
// never reaches 100 here) and, after each acknowledgement, the bytes
// acknowledged so far of length. False at the first missing acknowledgement
// or failed write (nothing more is sent, nothing logged here; *writeFailed,
// when given, says which of the two), and once progress says stop: before the
// next block, or within CPatientLink::kSliceMs of a wait for an
// acknowledgement. window must be at least blockSize (otherwise, or with a
// block size of 0, false at once and nothing is sent).
bool SendBlocks(CComPort& port, const unsigned char* data, unsigned length, unsigned blockSize,
                unsigned window, int ackTimeoutMs, CProgressSink* progress,
                BlockOrder order = BlockOrder::FirstToLast, bool* writeFailed = nullptr);

// Reads a 32-bit number sent most significant byte first. False (value
// untouched, nothing logged) when 4 bytes did not arrive within timeoutMs.
bool ReadUInt32(CComPort& port, uint32_t& value, int timeoutMs);

// Reads a 32-bit checksum as ReadUInt32 does and compares it with expected.
// Logs "timeout reading checksum" when it did not arrive; a mismatch is the
// caller's to report.
bool VerifyChecksum(CComPort& port, uint32_t expected, int timeoutMs);

// The same two over a link whose caller may say stop: the wait ends within a
// slice once stopped (false, and no time-out is logged then).
bool ReadUInt32(CPatientLink& link, uint32_t& value, int timeoutMs);
bool VerifyChecksum(CPatientLink& link, uint32_t expected, int timeoutMs);

} // namespace UnitProtocol

// The CRC-32 of IEEE 802.3 and zlib over length bytes (0xCBF43926 for the
// nine ASCII digits "123456789"): the checksum the unit's loaders report.
uint32_t Crc32(const unsigned char* data, int length);

#pragma once

// The serial boot ROM of the unit's main microcontroller.
//
// A unit whose main firmware is gone (recovery mode, or after a power cycle
// during a failed main load) answers only its MCU's boot ROM, at 9600 bit/s.
// The boot ROM takes 16 filler bytes 20 ms apart before it accepts a speed
// command; 0xB0 (stay at 9600) is echoed; the status command 0x70 is then
// answered by exactly two bytes, the first with bit 7 (ready) set. Anything
// else on the line (a running main firmware, nothing at all) answers
// differently or not at all.
//
// The echo's window (kSyncPauseMs) is a cable's: a serial server on the
// network widens it by its round trip (CComPort::AnswerSlackMs). On a network
// port an echo that misses it is still looked for a moment and logged as late
// ("late answer from the boot ROM on <port>: ..."), never taken.
//
// Sync talks to one port (the main load, after a power cycle); Probe to
// several ports at once (the port search), each byte going to every port
// before the common pause, so that a probe over eight ports takes no longer
// than over one. Both wait in slices and give up early once stop says so.
// One thread at a time per port.

#include <functional>
#include <vector>

class CComPort;
class CPatientLink;

class CBootRom
{
public:
    using StopCheck = std::function<bool()>;

    static constexpr int kBaudRate = 9600;
    static constexpr int kSyncFillers = 16;
    static constexpr int kFiller = 0x00;
    static constexpr int kFillerPauseMs = 20;
    static constexpr int kStay9600 = 0xB0;   // echoed
    static constexpr int kSyncPauseMs = 100; // after 0xB0, before its echo is looked at
    static constexpr int kReadStatus = 0x70; // answered by SRD and SRD1
    static constexpr int kStatusReplyMs = 1000;
    static constexpr unsigned kSrdReady = 0x80;

    // Whether the boot ROM can be reached through the open port: not through
    // a raw TCP port (socket://), which cannot switch to 9600 bit/s; that is
    // logged ("boot ROM not reachable through ...").
    static bool Reachable(const CComPort& port);

    // Sets the link's port to 9600 bit/s, discards what it received, and
    // runs the sequence above. True when the boot ROM answered it; false when
    // it did not, the port cannot reach it (Reachable), a write failed, or
    // stopped. Logs "synced with Renesas boot loader" on success only.
    static bool Sync(CPatientLink& link);

    // The same sequence on every open port of ports (already at 9600 bit/s;
    // null or closed ones take no part, nor do those Reachable refuses). A
    // port whose write fails is closed and takes no further part. Returns the
    // index of the first port in order that answered as a boot ROM, or -1
    // (none, or stopped). Logs nothing else.
    static int Probe(const std::vector<CComPort*>& ports, const StopCheck& stop);

    // Whether a reply to the status command comes from a ready boot ROM.
    static bool IsReadyStatus(const unsigned char* reply, int length);
};

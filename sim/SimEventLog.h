#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

// The simulated unit's event log: one JSON object per line, flushed per line, so
// that a test can read it while the unit runs. Every event has "t" (milliseconds
// since the unit started, integer) and "event" (the name below); the other fields
// are listed with each name. Checksums are numbers (unsigned 32-bit) with the
// same value as "hex" text of 8 upper-case digits beside them.
//
// Unit and line:
//   "start"            recovery (bool), model: the unit is ready on its link;
//                      epoch_ms: the wall clock then (ms since 1970, UTC)
//   "stop"             bytes_in, bytes_out: the unit was stopped (SIGTERM/SIGINT); the
//                      bytes it heard from the program and sent since it started;
//                      out_first_us, out_last_us: when the first and the last byte
//                      sent had crossed the line (-1 when none was sent)
//   "power_cycle"      the unit was switched off and on (SIGUSR1)
//   "switch"           on (bool): the unit was switched off, or on again (SIGUSR2)
//   "speed"            baud: the speed of the cable's far end changed (also once at start)
//   "ignored"          bytes, baud, listening: bytes sent at a speed the part of the
//                      unit that has the line does not listen at
//   "fault"            name (+ detail): an injected fault took effect, or the
//                      program broke a rule of the unit:
//                      name "window", loader, n, unacknowledged, window, count: block n
//                      arrived while the loader already held window blocks without
//                      an "OK" on the line (a real loader's buffer would lose it);
//                      count is the number of such blocks since the unit started;
//                      name "partial_group", key, keys: a group answered with only
//                      its first keys lines; name "group_pause", key, ms: a pause
//                      inside a group's answer; name "unconfirmed", key: a setting
//                      neither kept nor confirmed (confirm_settings); name
//                      "silent_after_settings", text: a command not answered
// Main firmware (line protocol):
//   "command"          text: one command line received
//   "reply"            text, due (ms when it leaves; later than t for late answers):
//                      one line the firmware sent (answers, acknowledgements)
//   "unsolicited"      text, due: a line sent without being asked
//   "unknown_command"  text: a command the firmware does not know (no answer)
//   "setting"          key, value, n: a setting written (n counts from 1, in order);
//                      value_hex (the value's bytes in hexadecimal) too when a
//                      byte is 0x80 or above (JSON text shows those as U+FFFD)
//   "power"            value: "Main.Power=" command
//   "upgrade_request"  accepted (bool): "Main.Upgrade=Boot"
//   "config"           word (8 hex digits): configuration word taken from a new main image
//   "settings_reset"   the user settings went back to their factory defaults (a new
//                      main image was loaded)
// Loader hand-over and loaders:
//   "loader_received"  module ("" when no announcement was found), bytes, and crc
//                      (of the loader bytes) or reason ("idle", "too_long")
//   "loader"           module: a loader started and announced itself
//   "block"            loader, n (from 0, in arrival order), offset (in the target's
//                      memory), size, acks: the block acknowledgements of this loader
//                      run that had left when the block was complete, so n + 1 - acks
//                      is the sender's count of unacknowledged blocks (with
//                      ack_delay_ms the sender's window shows)
//   "dsp_mask"         mask, images
//   "dsp_image"        n, words, checksum, hex
//   "sector_crcs"      phase ("before"/"after"), count, values: sector checksums sent
//   "sector_map"       sectors (list of sector numbers marked for programming)
//   "sector"           n, crc, hex: one sector programmed
//   "checksum"         loader, value, hex (+ n for DSP images): a final checksum sent
//   "recovery"         reason: the main firmware is broken (an unfinished main image
//                      load); from now on the boot ROM has the line
//   "loader_exit"      module, reason ("done", "idle", "power" when switched off,
//                      or "error" for a DSP word count beyond 64 Mi): back to the
//                      resident firmware
// MCU boot ROM (recovery):
//   "rom_sync"         zeros: 0xB0 accepted after that many 0x00 fillers
//   "rom_echo"         byte: a baud command echoed (0xB0 or 0xB4)
//   "rom_status"       srd, srd1
//   "rom_version"      text
//   "rom_id_check"     ok (bool), id (hex), address
//   "rom_download"     length, check_ok (bool), started (bool): RAM program downloaded
//   "rom_unknown"      byte: not a command, or a baud command before 16 fillers
//
// Threads: one thread. Failures to write are ignored (the log is a diagnostic aid).
class SimEventLog
{
public:
    SimEventLog() = default;
    ~SimEventLog();
    SimEventLog(const SimEventLog&) = delete;
    SimEventLog& operator=(const SimEventLog&) = delete;

    // Opens (truncates) path; false if it cannot. Without Open nothing is written.
    bool Open(const std::string& path);
    // Writes one event at time nowMs; fields are merged into the line.
    void Write(int64_t nowMs, const std::string& event,
               nlohmann::json fields = nlohmann::json::object());

    // Eight upper-case hexadecimal digits.
    static std::string Hex32(uint32_t value);

private:
    std::FILE* m_file = nullptr;
};

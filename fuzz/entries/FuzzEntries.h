#pragma once

// The entry points that the fuzz targets and the regression test share: each
// takes one input as raw bytes, runs it through one reader of outside text the
// way the program does, and checks what must hold for every input. True when
// every check held; a crash, a hang or a false is a finding.
//
// Inputs that name files (the readers take paths) are written to a private
// temporary folder of the process; nothing is written anywhere else. Log
// messages are formatted and then dropped.

#include <cstddef>
#include <cstdint>

namespace rxx4fuzz
{

// Makes the toolkit usable without an application object and installs the
// log target that drops messages. Call once before the entry points.
void Initialize();

// CUpgradeData::ReadSRecordFile over a few address ranges, CUpgradeData::HexToBytes,
// and the main MCU catalogue's LoadFile.
bool SRecord(const uint8_t* data, size_t size);
// CUpgradeDataDSP::LoadFile as master and as slave.
bool DspWordList(const uint8_t* data, size_t size);
// ParseVersion and CompareVersions on the input's first two lines.
bool Versions(const uint8_t* data, size_t size);
// CBuildInfo::ParseHardwareConfig.
bool HardwareConfig(const uint8_t* data, size_t size);
// CUpgradeSetup::ApplyCommandLine with the input's lines as the arguments; a
// path names a file in the temporary folder (a few image files lie there).
bool CommandLine(const uint8_t* data, size_t size);
// SettingsBackup::Read of the input as a backup file; what it took is written
// as a backup and read back (the temporary folder is the data folder).
bool SettingsBackupFile(const uint8_t* data, size_t size);
// SettingsBackup::FileNamePart on the input and on each of its lines.
bool BackupFileNamePart(const uint8_t* data, size_t size);
// CUnitSettings::TakeReplyLine with the input split into lines as the port
// splits them; the first line is the main firmware version.
bool SettingsReplyLines(const uint8_t* data, size_t size);

// What the unit sends, queued at a real CComPort through a pseudo-terminal
// (inputs are cut at 4000 bytes, what the pseudo-terminal holds):
// CComPort::ReadLine over all of it, each piece compared with the lines worked
// out on their own (line bound 64 bytes);
bool SerialLines(const uint8_t* data, size_t size);
// UnitProtocol::QueryValue and CComPort::WaitForLine with the patterns of the
// hand-over and detection;
bool UnitReplies(const uint8_t* data, size_t size);
// the byte replies the programmers parse (ReadUInt32, a loader's "OK", the
// boot ROM's status read, SendBlocks' acknowledgements): the first byte picks
// four of them, the rest is the reply stream, and each result is compared with
// the stream worked out on its own.
bool LoaderReplies(const uint8_t* data, size_t size);

// What a serial server sends on an rfc2217:// port, through the telnet reader:
// the unit's bytes and the server's commands come out the same however the
// input is cut into pieces, and the input taken as the unit's bytes, escaped
// as the program sends them, reads back unchanged.
bool TelnetServerBytes(const uint8_t* data, size_t size);

} // namespace rxx4fuzz

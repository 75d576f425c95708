#pragma once

// Appending one line to a file that several writers share (the service
// record: every unit's worker of every running loader), so that the file
// only ever holds whole lines, whatever happens to the program or the power:
// - the line goes out in one write on a descriptor opened for appending
//   (O_APPEND), under an exclusive lock on the file (flock) that every
//   writer takes: two lines never interleave, on one machine;
// - a write the disk cut short (disk full) is taken back (the file is cut to
//   its size before it), so that no fragment stays;
// - the write is flushed to the disk (fsync) before the call returns;
// - a file that does not end with a line end (a fragment left by a crash or
//   a power loss in the middle of a write) gets one before the new line, so
//   the fragment stays a line of its own and never spoils the new one.
// On Windows the same without the lock: lines of one process never
// interleave (the caller serialises them), those of several processes may.
//
// Threads: any; calls for the same file from one process must not overlap
// (the caller holds its own lock). Never waits on anything but the local
// disk and, at most kLockWaitMs, another writer.

#include <wx/string.h>

#include <string>

namespace WholeLineAppend
{

// How long a writer waits for another to finish its line before it writes
// without the lock.
constexpr int kLockWaitMs = 5000;

// Appends line (whole: its "\n" at its end) to the regular file at path,
// creating the file (not its folder) when it is missing. False with why set
// (a short lower-case reason: "is not a regular file", "no space left on
// device", ...) when the line is not on the disk whole; the file then holds
// no part of it.
bool Append(const wxString& path, const std::string& line, wxString& why);

// Whether lines can be appended to path: it opens for appending (an empty
// file is made when it is missing) and is a regular file. False with why set.
bool CheckWritable(const wxString& path, wxString& why);

} // namespace WholeLineAppend

#pragma once

// A folder on a full disk, for the roads where a write fails: in a child
// process, between fork and exec (one thread only), the child gets a mount
// namespace of its own (inside an unprivileged user namespace, its user id
// unchanged) in which path is a tiny tmpfs filled to its last block. Files
// and folders can still be made there, but every write fails with "No space
// left on device", as on a full disk. Outside the child nothing changes.

#include <string>

namespace rxx4test
{

// In the child: makes path (made when missing) such a folder. False when the
// system does not allow unprivileged namespaces.
bool MountFullFolder(const std::string& path);

// Whether this machine allows it (tried once, in a child process); tests that
// need a full folder are skipped where it does not.
bool FullFoldersPossible();

} // namespace rxx4test

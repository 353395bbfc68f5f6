#pragma once
// Replacing a file so that a failure never destroys what was there: the new
// content goes to a temporary file in the target's folder, every write is
// checked, the data is synced to disk, and only then is the temporary file
// renamed over the target. On any failure the temporary file is removed and
// the old file stays byte for byte as it was. The temporary file has no
// name while it is written where the file system allows that, else a short
// one of our own; such names left by a killed save are removed by the next
// save in the same folder.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

// True when `path` (its links followed) is an existing file that we may not
// write: no write bit at all, or none that applies to us. The mode bits are
// read rather than tried, since root could write such a file anyway and the
// user's wish to keep it would be ignored.
bool IsWriteProtected(const std::string& path);

// The permission bits open(2) would give a new file: 0666 less the umask.
mode_t NewFileMode();

// Writes `size` bytes to `path`. A symbolic link is followed (the file it
// names is replaced, the link stays); an existing file's permission bits are
// kept, a new file gets the usual ones (0666 less the umask). A file the
// user made read-only is refused (see IsWriteProtected). False on any
// failure (the folder is not writable, the disk is full, ...).
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace platform

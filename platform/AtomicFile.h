#pragma once
// Replacing a file so that a failure never destroys what was there: the new
// content goes to a temporary file in the target's folder, every write is
// checked, the data is synced to disk, and only then is the temporary file
// renamed over the target. On any failure the temporary file is removed and
// the old file stays byte for byte as it was.
#include <cstddef>
#include <string>

namespace platform {

// Writes `size` bytes to `path`. A symbolic link is followed (the file it
// names is replaced, the link stays); an existing file's permission bits are
// kept, a new file gets the usual ones (0666 less the umask). False on any
// failure (the folder is not writable, the disk is full, ...).
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace platform

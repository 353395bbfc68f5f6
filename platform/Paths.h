#pragma once
// File and folder services that the core's path helpers build on. Paths are
// UTF-8 and passed to the system as they are.
#include <cstdint>
#include <string>

namespace platform {

// True for an existing file or folder (a dangling symbolic link is missing).
bool PathExists(const std::string& path);

// The file's last-modification time as a count that only ever needs to be
// compared for change (nanoseconds since the epoch); 0 when the file's status
// cannot be read.
int64_t FileModifyTime(const std::string& path);

// Opens a regular file for reading (close-on-exec); -1 when the path names
// none. A FIFO, device or socket is refused without blocking: opening a FIFO
// waits for a writer, reading a device may never end.
int OpenRegularFileForReading(const std::string& path);

// True for a path that names a regular file (after symbolic links).
bool IsRegularFile(const std::string& path);

// The temporary folder ($TMPDIR, else /tmp), with a trailing '/'.
std::string TempFolder();

// The folder of the running program's file, with a trailing '/'; empty when
// the system does not tell.
std::string ProgramFolder();

}  // namespace platform

#pragma once
// Path and file helpers shared by the document, the importers and the shell.
//
// Paths are UTF-8 strings handed to the system as they are. Names read from
// model files were mostly written on Windows, so the splitting helpers take
// both '\' and '/' as folder separators and know drive letters ("C:"); paths
// this program makes itself use '/'. No helper limits the length of a path.
// None shows a message: failure is an empty string, false or 0.
#include <cstdint>
#include <string>

// Deletes a folder with everything in it. Symbolic links inside are removed
// as links, never followed; a path that is itself a link is not a folder.
// Permissions that would keep an entry from being listed or removed are
// widened first. False when the path is no folder or anything could not be
// deleted (what was deleted up to then stays deleted).
bool DeleteFolderRecursive(const std::string& folder);

// The file's last-modification time (a count that only needs comparing with
// another reading of it); 0 when the file's status cannot be read.
int64_t GetFileModifyTime(const std::string& path);

// True for "/...", "\..." (including "\\server\...") and "X:...".
bool IsAbsolutePath(const std::string& path);

// True for an existing file or folder.
bool FileExists(const std::string& path);

// The extension with its dot ("model.obj" -> ".obj"); empty when the file
// name has no dot.
std::string GetFileExtension(const std::string& path);

// Drive and folder with the trailing separator ("C:\data\model.obj" ->
// "C:\data\"); empty for a bare file name.
std::string GetFolderFromPath(const std::string& path);

// The file name without folder and extension ("C:\data\model.obj" -> "model").
std::string GetFileTitleFromPath(const std::string& path);

// The folder of the running program's file with a trailing '/'; empty when
// the system does not tell.
std::string GetProgramFolder();

// A relative path joined to the folder of `base` (a file path) as written,
// without normalising it; an absolute path unchanged.
std::string MakeAbsolutePath(const std::string& base, const std::string& path);

// The temporary folder with a trailing '/'.
std::string GetTempFolder();

// Finds the file that `name`, as written inside the model file `modelPath`
// (a texture, a material library, an image), stands for on this system.
// Tried in order, the first existing one wins:
//  1. the raw name: as it stands when it starts with '/', else appended to
//     the model file's folder byte for byte;
//  2. a relative name split at '\' and '/' and followed component by
//     component from the model file's folder, each component matched exactly
//     or else ignoring the case of ASCII letters (as on Windows);
//  3. a Windows absolute name ("C:\...", "\\server\...", "\...") can never
//     exist here: its file name, looked up in the model file's folder as in 2.
// Lookups never start from the working folder. Empty when nothing is found;
// callers that also look for the bare file name beside the model pass it in
// a second call.
std::string ResolveModelFilePath(const std::string& modelPath, const std::string& name);

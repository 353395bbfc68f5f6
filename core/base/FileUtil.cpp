#include "core/base/FileUtil.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of a leading drive ("C:"), else 0.
size_t DriveLength(const std::string& path) {
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':' ? 2 : 0;
}

// Position just after the last separator that follows the drive; the drive's
// length when the path has none.
size_t FileNameStart(const std::string& path) {
    const size_t drive = DriveLength(path);
    for (size_t i = path.size(); i > drive; --i) {
        if (IsSeparator(path[i - 1])) return i;
    }
    return drive;
}

std::string FileNameOf(const std::string& path) {
    return path.substr(FileNameStart(path));
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// The folder of a path of this system ('/' only), with its trailing '/'.
std::string NativeFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The entry of `folder` whose name equals `name` ignoring ASCII case; the
// smallest such name in byte order when there are several, so that the
// answer does not depend on the order the system lists them in.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    std::string best;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualIgnoringAsciiCase(entry, name) && (best.empty() || entry < best)) {
            best = std::move(entry);
        }
    }
    return best;
}

// Follows `relative` (separated by '\' or '/') from `folder` one component at
// a time: an exact match first, else a match ignoring ASCII case.
std::string FindRelativeIgnoringCase(const std::string& folder, const std::string& relative) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= relative.size(); ++i) {
        if (i == relative.size() || IsSeparator(relative[i])) {
            std::string part = relative.substr(start, i - start);
            if (!part.empty() && part != ".") parts.push_back(std::move(part));
            start = i + 1;
        }
    }
    if (parts.empty()) return {};

    std::string current = folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == ".." || platform::PathExists(current + part)) {
            current += part;
        } else {
            const std::string match = FindEntryIgnoringCase(current, part);
            if (match.empty()) return {};
            current += match;
        }
        if (i + 1 < parts.size()) current += '/';
    }
    return platform::PathExists(current) ? current : std::string();
}

}  // namespace

bool DeleteFolderRecursive(const std::string& folder) {
    // A trailing '/' would make the system follow a link named by the path.
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty()) return false;

    std::error_code ec;
    const fs::file_status rootStatus = fs::symlink_status(root, ec);
    if (ec || !fs::is_directory(rootStatus)) return false;

    // Depth-first with an explicit stack: a folder is removed once everything
    // below it is gone.
    struct Pending {
        fs::path dir;
        bool emptied = false;
    };
    std::vector<Pending> stack;
    stack.push_back({fs::path(root)});
    while (!stack.empty()) {
        if (stack.back().emptied) {
            const fs::path dir = stack.back().dir;
            stack.pop_back();
            fs::remove(dir, ec);
            if (ec) return false;
            continue;
        }
        stack.back().emptied = true;
        const fs::path dir = stack.back().dir;

        // The counterpart of resetting a read-only attribute: without write
        // and search permission the entries of a folder cannot be removed.
        // A failure here shows up as a failed removal below.
        std::error_code permError;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, permError);

        // List first, then delete, so that removals do not disturb the listing.
        std::vector<fs::path> entries;
        fs::directory_iterator it(dir, ec);
        if (ec) return false;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            entries.push_back(it->path());
        }
        if (ec) return false;

        for (const fs::path& entry : entries) {
            const fs::file_status status = fs::symlink_status(entry, ec);
            if (ec) return false;
            if (fs::is_directory(status)) {
                stack.push_back({entry});
            } else {
                // Removes a link itself, never its target.
                fs::remove(entry, ec);
                if (ec) return false;
            }
        }
    }
    return true;
}

int64_t GetFileModifyTime(const std::string& path) {
    return platform::FileModifyTime(path);
}

bool IsAbsolutePath(const std::string& path) {
    return (!path.empty() && IsSeparator(path[0])) || DriveLength(path) != 0;
}

bool FileExists(const std::string& path) {
    return platform::PathExists(path);
}

std::string GetFileExtension(const std::string& path) {
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string GetFolderFromPath(const std::string& path) {
    return path.substr(0, FileNameStart(path));
}

std::string GetFileTitleFromPath(const std::string& path) {
    const std::string name = FileNameOf(path);
    return name.substr(0, name.rfind('.'));
}

std::string GetProgramFolder() {
    return platform::ProgramFolder();
}

std::string MakeAbsolutePath(const std::string& base, const std::string& path) {
    if (IsAbsolutePath(path)) return path;
    return GetFolderFromPath(base) + path;
}

std::string GetTempFolder() {
    return platform::TempFolder();
}

std::string ResolveModelFilePath(const std::string& modelPath, const std::string& name) {
    if (name.empty()) return {};
    if (name[0] == '/') return platform::PathExists(name) ? name : std::string();

    const std::string folder = NativeFolder(modelPath);
    const std::string raw = folder + name;
    if (platform::PathExists(raw)) return raw;

    if (IsAbsolutePath(name)) {
        const std::string fileName = FileNameOf(name);
        return fileName.empty() ? std::string() : FindRelativeIgnoringCase(folder, fileName);
    }
    return FindRelativeIgnoringCase(folder, name);
}

#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

namespace platform {

namespace {

// Temporary names are short and fixed in shape, so that a target whose own
// name is already near the 255-byte limit can be saved, and so that what a
// killed save leaves behind can be recognised and removed later.
constexpr char kTempPrefix[] = ".fd3save-";
constexpr size_t kTempRandom = 8;

// The file a path names once its symbolic links are followed; the path
// itself when it is no link (or a dangling one whose target cannot be read).
std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return current;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = current.rfind('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    return current;
}

bool WriteAll(int fd, const char* p, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string RandomTempName() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string name = kTempPrefix;
    for (size_t i = 0; i < kTempRandom; ++i) name += kChars[pick(rng)];
    return name;
}

bool IsOurTempName(const char* name) {
    const std::string s = name;
    const size_t prefix = sizeof kTempPrefix - 1;
    return s.size() == prefix + kTempRandom && s.compare(0, prefix, kTempPrefix) == 0;
}

bool WriteProtected(const struct stat& st, const std::string& target) {
    if ((st.st_mode & 0222) == 0) return true;
    return geteuid() != 0 && access(target.c_str(), W_OK) != 0;
}

// Every save holds an exclusive lock on its temporary file until the file
// is renamed or removed, so a file of our pattern that nobody holds locked
// was left by a save that was killed.
void RemoveStaleTemps(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        if (!IsOurTempName(entry->d_name)) continue;
        const std::string stale = folder + entry->d_name;
        const int fd = open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlink(stale.c_str());
        }
        close(fd);
    }
    closedir(dir);
}

// Opens a locked temporary file in `folder`. Where the file system allows it
// the file has no name until it is complete (`named` stays empty), so a
// killed save leaves nothing behind; elsewhere it gets a short name of ours.
int OpenTemp(const std::string& folder, std::string& named) {
    named.clear();
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        for (int tries = 0; tries < 100 && fd < 0; ++tries) {
            named = folder + RandomTempName();
            fd = open(named.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            named.clear();
            return -1;
        }
    }
    if (flock(fd, LOCK_EX) != 0) {
        if (!named.empty()) unlink(named.c_str());
        close(fd);
        named.clear();
        return -1;
    }
    return fd;
}

// Gives an unnamed temporary file a short unique name in `folder`.
bool LinkTemp(int fd, const std::string& folder, std::string& named) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < 100; ++tries) {
        named = folder + RandomTempName();
        if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) break;
    }
    named.clear();
    return false;
}

}  // namespace

bool IsWriteProtected(const std::string& path) {
    const std::string target = ResolveLinks(path);
    struct stat st;
    return stat(target.c_str(), &st) == 0 && WriteProtected(st, target);
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    if (path.empty()) return false;
    const std::string target = ResolveLinks(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : target.substr(0, slash + 1);

    mode_t mode;
    struct stat old;
    if (stat(target.c_str(), &old) == 0) {
        if (WriteProtected(old, target)) return false;
        mode = old.st_mode & 07777;
    } else {
        mode = NewFileMode();
    }

    RemoveStaleTemps(folder);
    std::string temp;
    const int fd = OpenTemp(folder, temp);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, static_cast<const char*>(data), size) &&
              fsync(fd) == 0;
    // An unnamed file cannot be renamed over the target: it gets a short
    // name first, and that name is renamed.
    if (ok && temp.empty()) ok = LinkTemp(fd, folder, temp);
    if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok && !temp.empty()) unlink(temp.c_str());
    // Closing releases the lock only now, after the name is gone; the data
    // was synced already, so a failing close changes nothing.
    close(fd);
    if (!ok) return false;
    // The rename itself reaches the disk with the folder.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace platform

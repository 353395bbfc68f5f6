/*
 * Small file and folder queries made straight on POSIX calls, with no state kept between them.
 * Failure shows in the return value: false, 0, -1 or an empty string. A folder that is returned
 * ends in a slash, so a file name can be appended directly.
 */
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Nanoseconds since the epoch: 5 s and 7 ns give 5000000007. A path that cannot be read gives 0.
int64_t FileModifyTime(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int OpenRegularFileForReading(const std::string& path) {
    if (path.empty()) return -1;
    int fd;
    do {
        // Non-blocking, so that a FIFO does not wait for a writer here.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    // Checked on the descriptor, so the answer holds for the file returned even if the path is
    // replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The caller, who must close the descriptor, gets ordinary blocking mode back.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TempFolder() {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps dir.back() valid.
    std::string dir = env && *env ? env : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string ProgramFolder() {
    // readlink does not say when the buffer was too small: grow until the
    // result leaves room to spare.
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) {
            std::string exe(buf.data(), static_cast<size_t>(n));
            size_t slash = exe.rfind('/');
            // "/opt/app/run" gives "/opt/app/".
            return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace platform

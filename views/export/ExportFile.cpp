#include "views/export/ExportFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/AtomicFile.h"

namespace {
constexpr size_t kFlushAt = 1 << 20;
}  // namespace

std::string FormatFixed6(double v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[400];  // the largest double has 309 digits before the point
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, res.ptr);
}

ExportFile::~ExportFile() {
    if (file_) std::fclose(file_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

bool ExportFile::Open(const std::string& path) {
    path_ = path;
    temp_.clear();
    // A device, pipe or link is written in place; a regular file (or a new one)
    // goes through a file of its own beside it.
    struct stat st;
    const bool exists = lstat(path.c_str(), &st) == 0;
    if (!exists || S_ISREG(st.st_mode)) {
        std::string name = path + ".part-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            // mkstemp makes the file 0600; the export gets the modes that
            // the file it replaces had, or a new file's usual ones.
            fchmod(fd, exists ? st.st_mode & 07777 : platform::NewFileMode());
            file_ = fdopen(fd, "wb");
            if (file_) {
                temp_ = name;
            } else {
                close(fd);
                unlink(name.c_str());
            }
        }
    }
    // Without room for the file beside it, the file itself.
    if (!file_) file_ = std::fopen(path.c_str(), "wb");
    failed_ = false;
    buffer_.clear();
    buffer_.reserve(kFlushAt + 4096);
    return file_ != nullptr;
}

void ExportFile::Put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt) Flush();
}

void ExportFile::Put(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kFlushAt) Flush();
}

void ExportFile::Fixed(double v) {
    if (std::isfinite(v)) {
        char buf[400];
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
        Put(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
    } else {
        Put(FormatFixed6(v));
    }
}

void ExportFile::Int(long long v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    Put(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

void ExportFile::Flush() {
    if (!file_ || buffer_.empty()) return;
    if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
}

bool ExportFile::Close() {
    if (!file_) return false;
    Flush();
    if (std::fflush(file_) != 0) failed_ = true;
    if (std::ferror(file_)) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (!temp_.empty()) {
        if (!failed_ && std::rename(temp_.c_str(), path_.c_str()) != 0) failed_ = true;
        if (failed_) unlink(temp_.c_str());
        temp_.clear();
    }
    return !failed_;
}

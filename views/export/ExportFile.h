#pragma once
// The text file of an exporter: numbers formatted without the locale (a
// decimal comma would break every reader), CR LF line ends written by us, and
// every write checked, so that a full disk is reported instead of leaving a
// cut-off file that looks finished. A regular file is written beside its
// place and moved there only when whole, so that a failed export leaves an
// older file of that name as it was.
#include <cstdio>
#include <string>
#include <string_view>

class ExportFile {
  public:
    ExportFile() = default;
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    ~ExportFile();

    // False when the file cannot be created.
    bool Open(const std::string& path);
    void Put(std::string_view text);
    void Put(char c);
    void Eol() { Put("\r\n"); }
    // printf's "%f" (six decimals) and "%d", in the C locale.
    void Fixed(double v);
    void Int(long long v);
    // Writes what is buffered and closes; false when any write or the close
    // failed.
    bool Close();

  private:
    void Flush();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temp_;  // empty when writing to the path itself
    std::string buffer_;
    bool failed_ = false;
};

// "%f" of a double, in the C locale.
std::string FormatFixed6(double v);

#pragma once
// A fresh folder under the temporary directory for the files a benchmark
// generates, removed with everything in it when the benchmark ends.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class BenchTempFolder {
  public:
    BenchTempFolder() {
        std::string tmpl =
            std::filesystem::temp_directory_path().string() + "/folderon-bench-XXXXXX";
        // Never fall back to an existing folder: it would be removed at the end.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
        path_ = tmpl;
    }
    ~BenchTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchTempFolder(const BenchTempFolder&) = delete;
    BenchTempFolder& operator=(const BenchTempFolder&) = delete;

    // `name` inside the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

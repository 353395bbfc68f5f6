#pragma once
// A folder of this test run's own below the system's temporary folder, made
// at the first call and removed when the program ends: two runs on one
// machine never write the same files.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

inline const std::filesystem::path& RunTempFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string tmpl =
                (std::filesystem::temp_directory_path() / "folderon-test-XXXXXX").string();
            if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
            path = tmpl;
        }
        ~Folder() {
            // A test may leave a folder read-only; open it up so that the
            // removal can go through.
            namespace fs = std::filesystem;
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(path, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_directory(ec) && !it->is_symlink(ec))
                    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace testsupport

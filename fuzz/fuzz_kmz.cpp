// libFuzzer target: unpacking a KMZ archive. Each input is unpacked into a
// fresh private folder, which must afterwards hold only regular files and
// folders, and is then removed.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base/FileUtil.h"
#include "io/LoaderKML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder = GetTempFolder() + "folderon-fuzz-kmz-XXXXXX";
    if (!mkdtemp(folder.data())) return 0;
    io::ZipLimits limits;
    limits.maxTotalBytes = 1 << 22;
    io::UnpackZip(data, size, folder, limits);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        if (type != std::filesystem::file_type::regular &&
            type != std::filesystem::file_type::directory)
            __builtin_trap();
    }
    DeleteFolderRecursive(folder);
    return 0;
}

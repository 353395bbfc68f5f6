#pragma once
// Documents and helpers shared by the work-file tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PMdoc;

namespace wftest {

// A cube sphere with two materials (one textured), unfolded, with two texts,
// an image above and one below the parts, a group, custom paper, line styles,
// lock fields, author and comment. `withLock` sets level 1 with a pass.
std::unique_ptr<PMdoc> MakeRichDocument(bool withLock = false);
// A cube with one material and no development.
std::unique_ptr<PMdoc> MakePlainDocument();

// Everything the work file stores, as text, one field per line: two
// documents that give the same dump hold the same work. With `mode4` the
// fields that mode 4 does not store are left out.
std::string DumpDocument(const PMdoc& doc, bool mode4 = false);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// When FOLDERON_FUZZ_SEED_DIR is set, copies the file there under
// READER/NAME (READER: workfile_v3 or workfile_v2): the fuzz targets' seeds
// are the files the tests write.
void KeepFuzzSeed(const std::string& reader, const std::string& name, const std::string& path);

}  // namespace wftest

namespace wftest {
// Empty when the two dumps are equal; else the first line that differs.
std::string FirstDifference(const std::string& a, const std::string& b);
}  // namespace wftest

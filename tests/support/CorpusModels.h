#pragma once
// A model of tests/data/corpus (an OBJ or STL file), read and put through the
// post-load passes as opening it does.
#include <memory>
#include <string>

class PMdoc;

namespace builders {

// `rel` is the path under the corpus folder ("OBJ/box.obj"); null when the
// file does not read.
std::unique_ptr<PMdoc> LoadCorpusModel(const std::string& rel);

}  // namespace builders

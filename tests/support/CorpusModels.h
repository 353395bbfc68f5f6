#pragma once
// A model of tests/data/corpus (OBJ, STL, DXF, 3DS, LWO or DAE), read and put through the
// post-load passes as opening it does.
#include <memory>
#include <string>

class PMdoc;

namespace builders {

// The 3D model file at `path` (by its extension), read and put through the
// post-load passes; null when it does not read.
std::unique_ptr<PMdoc> LoadModelFile(const std::string& path);

// `rel` is the path under the corpus folder ("OBJ/box.obj"); null when the
// file does not read.
std::unique_ptr<PMdoc> LoadCorpusModel(const std::string& rel);

// LoadCorpusModel, then what opening does after it: the orphan-edge join
// (always for COLLADA, else as the option says) and the mirror partners.
std::unique_ptr<PMdoc> OpenCorpusModel(const std::string& rel);
// The same for the model file at `path`.
std::unique_ptr<PMdoc> OpenModelFile(const std::string& path);

}  // namespace builders

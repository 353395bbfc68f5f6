#include "support/CorpusModels.h"

#include "core/document/Document.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"

namespace builders {

std::unique_ptr<PMdoc> LoadCorpusModel(const std::string& rel) {
    const std::string path = std::string(FOLDERON_CORPUS) + "/" + rel;
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    const bool stl = rel.size() > 4 && rel.substr(rel.size() - 4) == ".stl";
    const int status =
        stl ? LoadSTL(path, doc.get(), [](int&) { return true; }) : LoadOBJ(path, doc.get());
    if (status != 0) return nullptr;
    doc->CleanUpModel(false);
    doc->PrepareModel();
    return doc;
}

}  // namespace builders

/*
 * Reads a model file into a new document, choosing the loader by the file extension, and runs the
 * passes that follow a load. LoadModelFile does the reading; OpenModelFile calls it and then adds
 * the orphan-edge join and the search for mirror partners. The two corpus functions only put the
 * corpus folder before the path. A failed read comes back as null through all of them.
 */
#include "support/CorpusModels.h"

#include <cctype>

#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/edit/MirrorOps.h"
#include "core/edit/OrphanJoin.h"
#include "io/Loader3DS.h"
#include "io/LoaderDAE.h"
#include "io/LoaderDXF.h"
#include "io/LoaderLWO.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"

namespace builders {

std::unique_ptr<PMdoc> LoadCorpusModel(const std::string& rel) {
    return LoadModelFile(std::string(FOLDERON_CORPUS) + "/" + rel);
}

std::unique_ptr<PMdoc> LoadModelFile(const std::string& path) {
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    // Without a dot the search gives npos, and adding 1 wraps it to 0, so the whole path is taken
    // as the extension.
    std::string ext = path.substr(path.find_last_of('.') + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Loaders report success as 0. Starting at -1 makes an unknown extension end in null just as a
    // failed load does.
    int status = -1;
    if (ext == "stl")
        status = LoadSTL(path, doc.get(), [](int&) { return true; });
    else if (ext == "obj")
        status = LoadOBJ(path, doc.get());
    else if (ext == "dxf")
        status = LoadDXF(path, doc.get());
    else if (ext == "3ds")
        status = Load3DS(path, doc.get());
    else if (ext == "lwo")
        status = LoadLWO(path, doc.get());
    else if (ext == "dae")
        status = LoadDAE(path, doc.get());
    if (status != 0) return nullptr;
    doc->CleanUpModel(false);
    doc->PrepareModel();
    return doc;
}

std::unique_ptr<PMdoc> OpenCorpusModel(const std::string& rel) {
    return OpenModelFile(std::string(FOLDERON_CORPUS) + "/" + rel);
}

std::unique_ptr<PMdoc> OpenModelFile(const std::string& path) {
    auto doc = LoadModelFile(path);
    if (!doc) return doc;
    const bool geo = path.size() > 4 && (path.ends_with(".dae") || path.ends_with(".DAE"));
    if (geo || options().bAutoMergeOrphanEdgesWhenOpenModel)
        JoinAdjacentOrphanEdges(doc->model.get(), false);
    // Comes after the join, so that the search works on the edges as the join left them.
    FindMirrorPartnerEdges(doc->model.get());
    return doc;
}

}  // namespace builders

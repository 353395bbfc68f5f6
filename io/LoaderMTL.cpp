/*
 * Reads a material library text into the model, appending one material per "newmtl" to those
 * already there. Parse loads the file's bytes and hands them to ParseText, which goes keyword by
 * keyword; the lines after a "newmtl" fill in that material until the next one. Status is 0 when
 * the text is read through, and 1 for no model, an unreadable file or an "Ns" at the end of the
 * text.
 */
#include "io/LoaderMTL.h"

#include <memory>

#include "core/model/Material.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"

int LoadMaterialLibrary(const std::string& path, Model3D* model) {
    LoaderMATLIB loader(path, model);
    return loader.Parse();
}

LoaderMATLIB::LoaderMATLIB(const std::string& path, Model3D* model) : path_(path), model_(model) {}

LoaderMATLIB::~LoaderMATLIB() = default;

int LoaderMATLIB::Parse() {
    io::FileBytes bytes;
    if (!model_ || !bytes.Load(path_)) return 1;
    return ParseText(bytes.text());
}

namespace {

// "Ka", "Kd", "Ks": four values, or three with alpha 1; anything less
// changes nothing.
bool ReadColour(std::string_view rest, float colour[4]) {
    double v[4];
    const int n = io::ScanDoubles(rest, v, 4);
    if (n < 3) return false;
    for (int i = 0; i < 3; ++i) colour[i] = static_cast<float>(v[i]);
    colour[3] = n == 4 ? static_cast<float>(v[3]) : 1.0f;
    return true;
}

}  // namespace

int LoaderMATLIB::ParseText(std::string_view text) {
    if (!model_) return 1;
    io::TextReader in(text);
    const io::ModelText names(text);
    // Borrowed from the model's list, which owns it; null until the first "newmtl", so properties
    // ahead of that are read but dropped.
    Material* current = nullptr;
    std::string_view word;
    while (in.NextWord(word)) {
        if (word == "newmtl") {
            const std::string_view rest = in.RestOfLine();
            auto m = std::make_unique<Material>();
            // Taken before the push_back, so it equals the slot the material lands in: with 3
            // materials present the new one gets 3.
            m->listIndex = static_cast<int>(model_->materials.size());
            m->name = io::ModelName(names, io::AfterSeparator(rest));
            current = m.get();
            model_->materials.push_back(std::move(m));
        } else if (word == "map_Kd") {
            const std::string_view rest = in.RestOfLine();
            if (current)
                current->texturePath = io::ResolveNamedFile(path_, io::AfterSeparator(rest), names);
        } else if (word == "Ka" || word == "Kd" || word == "Ks") {
            const std::string_view rest = in.RestOfLine();
            float colour[4];
            if (!current || !ReadColour(rest, colour)) continue;
            float* target = word == "Ka"   ? current->ambient
                            : word == "Kd" ? current->diffuse
                                           : current->specular;
            for (int i = 0; i < 4; ++i) target[i] = colour[i];
            // The diffuse colour doubles as the display colour, without its alpha.
            if (word == "Kd") {
                for (int i = 0; i < 3; ++i) current->displayColor[i] = colour[i];
            }
        } else if (word == "Ns") {
            std::string_view value;
            // Materials added before this failure stay in the model.
            if (!in.NextWord(value)) return 1;
            // The file's 0..1000 becomes OpenGL's 0..128.
            if (current) current->shininess = static_cast<float>(io::ParseDouble(value) * 0.128);
        } else {
            in.SkipLine();
        }
    }
    return 0;
}

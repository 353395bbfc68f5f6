#include "io/LoaderMQO.h"

#include <new>
#include <utility>

#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/model/ModelBound.h"
#include "platform/CodePage.h"

namespace {

// A malformed file (status 1); the negative code of the import_exception
// tells the places apart:
//  -1 a block line without its "{", a bad face line, a sub-reader's false,
//     a binary run that is not there
//  -2 the end of the file inside a block
//  -3 no "Metasequoia Document" first line
//  -4 no "Format Text Ver 1.0" or "1.1" second line
[[noreturn]] void Fail(int code) {
    throw import_exception(code);
}

constexpr uint64_t kBytesPerBinaryVertex = 12;

}  // namespace

int LoadMQO(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderMQO loader(path, doc->model.get());
    return loader.Load();
}

LoaderMQO::LoaderMQO(const std::string& path, Model3D* model) : path_(path), model_(model) {}

LoaderMQO::~LoaderMQO() = default;

int LoaderMQO::Load() {
    if (!model_) return kImportFailed;
    io::FileBytes file;
    if (!io::LoadModelFile(path_, file)) return kImportFailed;
    progress_.Start();
    return Run(file.text());
}

int LoaderMQO::LoadFromText(std::string_view text) {
    if (!model_) return kImportFailed;
    return Run(text);
}

int LoaderMQO::Run(std::string_view text) {
    // A file that is valid UTF-8 throughout is split without the CP932
    // lead bytes: read with them, the bytes of a UTF-8 character could take
    // a closing quote or a blank with them. Its names read as UTF-8 anyway.
    names_ = io::ModelText(text);
    const int codePage = names_.IsUtf8() ? platform::kUtf8CodePage : platform::kAnsiCodePage;
    in_ = std::make_unique<io::AsciiFileString>(text, codePage);
    current_ = nullptr;
    textures_.clear();
    return io::RunImport([this] {
        if (!ReadHeader() || !ReadChunks()) Fail(-1);
        // Beyond the model bound no paper model goes: the file is refused.
        if (!ModelWithinBound(*model_)) return kImportFailed;
        progress_.Building();
        LoadTextures();
        ValidateImportedModel(*model_);
        return kImportOk;
    });
}

void LoaderMQO::UpdateProgress() {
    progress_.Update(in_->Tell(), in_->Size());
}

int LoaderMQO::NextLine() {
    return in_->ReadLine();
}

int LoaderMQO::NextBlockLine() {
    const int n = NextLine();
    if (n < 0) Fail(-2);
    return in_->TokenIs(0, "}") ? -1 : n;
}

bool LoaderMQO::ReadHeader() {
    io::AsciiFileString& t = *in_;
    NextLine();
    if (!(t.count() >= 2 && t.TokenIs(0, "Metasequoia") && t.TokenIs(1, "Document"))) Fail(-3);
    NextLine();
    if (!(t.count() >= 4 && t.TokenIs(0, "Format") && t.TokenIs(1, "Text") &&
          t.TokenIs(2, "Ver")))
        Fail(-4);
    const double version = t.GetDouble(3);
    if (version != 1.0 && version != 1.1) Fail(-4);
    return true;
}

bool LoaderMQO::ReadChunks() {
    io::AsciiFileString& t = *in_;
    for (;;) {
        const int n = NextLine();
        if (n < 0) return true;
        if (n == 0) continue;
        if (t.IsKeyword("Material", 2)) {
            if (t.Last() != "{") Fail(-1);
            if (!ReadMaterials()) Fail(-1);
        } else if (t.IsKeyword("Object", 2)) {
            if (t.Last() != "{") Fail(-1);
            current_ = model_->AddObject();
            if (n >= 3) current_->name = io::ModelName(names_, t.Token(1));
            if (!ReadObject()) Fail(-1);
        } else {
            SkipBlock(n);
        }
    }
}

bool LoaderMQO::ReadMaterials() {
    io::AsciiFileString& t = *in_;
    for (;;) {
        const int n = NextBlockLine();
        if (n < 0) return true;
        if (n == 0) continue;

        // Without "col" a material is white, as the modeller makes it.
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        std::string_view texture;
        int i = 1;
        while (i < n) {
            const auto is = [&](const char* k) { return t.TokenIs(i, k); };
            const auto bracketed = [&](int close) {
                return t.TokenIs(i + 1, "(") && t.TokenIs(i + close, ")");
            };
            if (is("col") && i + 7 <= n) {
                if (!bracketed(6)) break;
                for (int c = 0; c < 4; ++c) colour[c] = static_cast<float>(t.GetDouble(i + 2 + c));
                i += 7;
            } else if ((is("dif") || is("amb") || is("spc") || is("emi") || is("power") ||
                        is("aplane") || is("bump") || is("shader")) &&
                       i + 4 <= n) {
                if (!bracketed(3)) break;
                i += 4;
            } else if (is("tex") && i + 4 <= n) {
                if (!bracketed(3)) break;
                texture = t.Token(i + 2);
                i += 4;
            } else {
                // A key the reader does not use: over its bracketed values.
                if (!t.TokenIs(i + 1, "(")) break;
                int close = i + 2;
                while (close < n && !t.TokenIs(close, ")")) ++close;
                i = close + 1;
            }
        }

        auto m = std::make_unique<Material>();
        const float params[17] = {colour[0], colour[1], colour[2], colour[3],  // ambient
                                  colour[0], colour[1], colour[2], colour[3],  // diffuse
                                  0, 0, 0, 1,                                  // emission
                                  0, 0, 0, 1,                                  // specular
                                  0};
        m->SetParameters(params);
        m->SetColor(colour[0], colour[1], colour[2]);
        m->name = io::ModelName(names_, t.Token(0));
        m->texturePath = io::ModelName(names_, texture);
        m->listIndex = static_cast<int>(model_->materials.size());
        if (!texture.empty()) textures_.emplace_back(m.get(), std::string(texture));
        model_->materials.push_back(std::move(m));
    }
}

bool LoaderMQO::ReadObject() {
    io::AsciiFileString& t = *in_;
    for (;;) {
        UpdateProgress();
        const int n = NextBlockLine();
        if (n < 0) return true;
        if (t.IsKeyword("vertex", 3)) {
            if (t.Last() != "{" || !ReadVertices()) return false;
        } else if (t.IsKeyword("BVertex", 3)) {
            if (t.Last() != "{" || !ReadBVertex()) return false;
        } else if (t.IsKeyword("face", 2)) {
            if (t.Last() != "{" || !ReadFaces()) return false;
        } else {
            SkipBlock(n);
        }
    }
}

bool LoaderMQO::ReadVertices() {
    io::AsciiFileString& t = *in_;
    for (;;) {
        UpdateProgress();
        const int n = NextBlockLine();
        if (n < 0) return true;
        if (n < 3) continue;
        current_->AddVertex(static_cast<float>(t.GetDouble(0)), static_cast<float>(t.GetDouble(1)),
                            static_cast<float>(t.GetDouble(2)));
    }
}

bool LoaderMQO::ReadBVertex() {
    io::AsciiFileString& t = *in_;
    for (;;) {
        const int n = NextBlockLine();
        if (n < 0) return true;
        if (t.IsKeyword("Vector", 5)) {
            if (!t.TokenIs(n - 3, "[") || !t.TokenIs(n - 1, "]")) return false;
            // Three little-endian floats per vertex, straight after the line;
            // a count the file cannot hold fails the file.
            const int count = t.GetInt(1);
            io::ByteReader bytes(reinterpret_cast<const uint8_t*>(t.Text().data()), t.Size());
            bytes.Seek(t.Tell());
            if (count < 0 || !bytes.Fits(uint64_t(count), kBytesPerBinaryVertex)) Fail(-1);
            current_->vertices.reserve(current_->vertices.size() + size_t(count));
            for (int v = 0; v < count; ++v) {
                UpdateProgress();
                const float x = bytes.F32();
                const float y = bytes.F32();
                const float z = bytes.F32();
                current_->AddVertex(x, y, z);
                t.Seek(bytes.Tell());
            }
        } else if (t.IsKeyword("weit", 2) || t.IsKeyword("color", 2)) {
            for (;;) {
                if (NextLine() < 0) Fail(-2);
                if (t.Last() == "}") break;
            }
        } else {
            SkipBlock(n);
        }
    }
}

bool LoaderMQO::ReadFaces() {
    io::AsciiFileString& t = *in_;
    for (;;) {
        UpdateProgress();
        const int n = NextBlockLine();
        if (n < 0) return true;
        if (n == 0) continue;
        // 64-bit, so that no corner count can make the token arithmetic wrap.
        const int64_t k = t.GetInt(0);
        if (!t.TokenIs(1, "V") || n < k + 4) Fail(-1);
        if (k < 0) continue;  // no corners to read: the line is dropped
        if (!t.TokenIs(2, "(") || !t.TokenIs(k + 3, ")")) continue;

        const auto& verts = current_->vertices;
        for (int64_t j = 0; j < k; ++j) {
            const int index = t.GetInt(3 + j);
            if (index < 0 || size_t(index) >= verts.size()) Fail(-1);
        }
        ModelFace* face = current_->AddFace();
        face->corners.reserve(size_t(k));
        for (int64_t j = k - 1; j >= 0; --j) face->AddCorner(verts[size_t(t.GetInt(3 + j))].get());
        UpdateProgress();

        int64_t uv = k + 4;
        if (t.TokenIs(k + 4, "M") && n >= k + 8) {
            if (!t.TokenIs(k + 5, "(") || !t.TokenIs(k + 7, ")")) continue;
            const int m = t.GetInt(k + 6);
            if (m >= 0 && size_t(m) < model_->materials.size()) face->material = m;
            uv = k + 8;
        }
        UpdateProgress();
        if (t.TokenIs(uv, "UV") && n >= uv + 2 * k + 3 && k >= 1 && t.TokenIs(uv + 1, "(") &&
            t.TokenIs(uv + 2 * k + 2, ")")) {
            // Pair j belongs to the file's j-th vertex, the face's corner k-1-j.
            for (int64_t j = 0; j < k; ++j) {
                ModelHalfEdge* c = face->corners[size_t(k - 1 - j)].get();
                c->u = static_cast<float>(t.GetDouble(uv + 2 + 2 * j));
                c->v = static_cast<float>(t.GetDouble(uv + 3 + 2 * j));
            }
        }
    }
}

void LoaderMQO::SkipBlock(int n) {
    io::AsciiFileString& t = *in_;
    const auto binaryRun = [&](int count) {
        return count >= 3 && t.TokenIs(count - 3, "[") && t.TokenIs(count - 1, "]");
    };
    if (n >= 1 && t.TokenIs(n - 1, "{")) {
        int64_t depth = 1;
        while (depth > 0) {
            UpdateProgress();
            const int m = NextLine();
            if (m < 0) Fail(-2);
            if (t.Last() == "{") {
                ++depth;
            } else if (t.Last() == "}") {
                --depth;
            } else if (binaryRun(m)) {
                SkipBytes(t.GetInt(m - 2));
            }
        }
    } else if (binaryRun(n)) {
        SkipBytes(t.GetInt(n - 2));
    }
}

void LoaderMQO::SkipBytes(int64_t count) {
    // Only forward, and only over bytes that are there.
    if (count < 0 || uint64_t(count) > in_->Size() - in_->Tell()) Fail(-1);
    in_->Seek(in_->Tell() + uint64_t(count));
}

void LoaderMQO::LoadTextures() {
    const std::string& docPath =
        model_->owner && !model_->owner->path.empty() ? model_->owner->path : path_;
    for (const auto& [material, name] : textures_) {
        // As written (relative to the model's folder), else its file name
        // beside the model.
        const std::string file = io::FindTextureFile(docPath, name, names_);
        if (!file.empty()) material->LoadTextureFile(file, true);
    }
}

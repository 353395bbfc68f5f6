// Reading the work file: the first line picks the layout; the version-3
// reader follows.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "core/base/Paper.h"
#include "io/ImportFrame.h"
#include "io/WorkFile.h"
#include "io/WorkFileEdges.h"
#include "io/WorkFileV2.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace {

// A file whose values do not check out; caught by the read, which fails with 1.
struct bad_work_file {};

void Check(bool ok) {
    if (!ok) throw bad_work_file{};
}

// A coordinate or size: beyond the model bound no paper model goes, and the
// layout and grids could not count with it.
double Bounded(double v) {
    Check(WithinModelBound(v));
    return v;
}

// Smallest sizes of the records, for checking counts against the bytes left.
constexpr uint64_t kObjectBytes = 4 + 1 + 4 + 4 + 4;
constexpr uint64_t kVertexBytes = 24;
constexpr uint64_t kFaceBytes = 4 + 4 + 32 + 4;
constexpr uint64_t kCornerBytes = 4 + 16 + 16 + 1 + 24 + 12 + 12;
constexpr uint64_t kEdgeBytes = 4 * 4 + 2 + 4;
constexpr uint64_t kMaterialBytes = 4 + 16 * 4 + 4 + 12 + 1;
constexpr uint64_t kPartBytes = 4 + 32 + 4;
constexpr uint64_t kOutlineBytes = 1 + 4 + 1 + 1;
constexpr uint64_t kTextBytes = 32 + 8 + 4 + 4 + 4 + 4;
constexpr uint64_t kImageBytes = 32 + 12;
constexpr uint64_t kStringBytes = 4;

// Longest application name a newer file's header is taken to hold.
constexpr int32_t kMaxAppNameBytes = 256;

// deflate packs at most about 1032 : 1; a block that claims more pixels than
// its packed bytes can hold is refused before anything is reserved for it.
constexpr uint64_t kMaxInflateRatio = 1040;

// Recalculates a part's bounds, as opening does. The flaps' shapes are
// computed anew there, and a part this program saved may then come out a
// rounding amount (a few ulps) off its stored place; such a part keeps its
// stored place and positions, so that opening and saving again gives the
// same bytes.
void RecalcKeepingStoredPlace(TKpart& part) {
    const DevRect stored = part.bounds;
    std::vector<double> positions;
    for (const ModelFace* f : part.faces)
        for (const auto& c : f->corners) positions.insert(positions.end(), c->pos2d, c->pos2d + 2);
    part.RecalcBounds();
    const DevRect& now = part.bounds;
    const double size = std::max({1.0, std::fabs(stored.x), std::fabs(stored.y),
                                  std::fabs(stored.w), std::fabs(stored.h)});
    const double rounding = 1e-12 * size;
    if (!(std::fabs(now.x - stored.x) <= rounding && std::fabs(now.y - stored.y) <= rounding &&
          std::fabs(now.w - stored.w) <= rounding && std::fabs(now.h - stored.h) <= rounding))
        return;
    part.bounds = stored;
    size_t k = 0;
    for (ModelFace* f : part.faces)
        for (const auto& c : f->corners) {
            c->pos2d[0] = positions[k++];
            c->pos2d[1] = positions[k++];
        }
    const bool mirror = part.figure && part.figure->mirrored;
    for (ModelFace* f : part.faces)
        for (const auto& c : f->corners) c->flap.ComputeShape(mirror);
}

}  // namespace

CLoaderWorkInfoV3::CLoaderWorkInfoV3(const std::string& filePath, PMdoc* doc, int skip)
    : document(doc), path(filePath), model(doc ? doc->model.get() : nullptr), skipSettings(skip) {}

int32_t CLoaderWorkInfoV3::ReadInt() {
    return in_.I32();
}
float CLoaderWorkInfoV3::ReadFloat() {
    return in_.F32();
}
double CLoaderWorkInfoV3::ReadDouble() {
    return in_.F64();
}
bool CLoaderWorkInfoV3::ReadBool() {
    return in_.U8() != 0;
}

std::string CLoaderWorkInfoV3::ReadRawString() {
    const int32_t n = ReadInt();
    Check(n >= 0);
    if (n == 0) return {};
    const uint8_t* p = in_.Take(static_cast<uint64_t>(n));
    std::string bytes(reinterpret_cast<const char*>(p), static_cast<size_t>(n) - 1);
    // The last byte is the terminator and never shifted.
    // (stored - k) mod 256, whatever int the key is.
    const auto shift = static_cast<uint8_t>(static_cast<uint32_t>(stringKey) & 0xFF);
    if (shift != 0)
        for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) - shift);
    return bytes.substr(0, bytes.find('\0'));
}

std::string CLoaderWorkInfoV3::ReadString() {
    return platform::CodePageToUtf8Lossy(codePage, ReadRawString());
}

void CLoaderWorkInfoV3::ShowProgress() {
    const uint64_t done = in_.Tell(), size = in_.Size();
    progress_.Update(done, size);
    // The next whole percent.
    const uint64_t percent = static_cast<uint64_t>(static_cast<unsigned __int128>(done) * 100 / size);
    nextProgressAt_ =
        percent >= 100 ? UINT64_MAX
                       : static_cast<uint64_t>((static_cast<unsigned __int128>(percent + 1) * size + 99) / 100);
}

uint32_t CLoaderWorkInfoV3::ReadCount(uint64_t bytesEach) {
    const int32_t n = ReadInt();
    Check(n >= 0 && in_.Fits(static_cast<uint64_t>(n), bytesEach));
    return static_cast<uint32_t>(n);
}

TextureImage* CLoaderWorkInfoV3::ReadPixelBlock() {
    const int32_t w = ReadInt();
    const int32_t h = ReadInt();
    const int32_t m = ReadInt();
    Check(w > 0 && h > 0 && m >= 0);
    const uint64_t s = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3;
    Check(s <= kMaxTextureBytes && s <= static_cast<uint64_t>(m) * kMaxInflateRatio + 64);
    const uint8_t* packed = in_.Take(static_cast<uint64_t>(m));
    auto image = std::make_unique<TextureImage>();
    Check(image->Allocate(w, h));
    // The m bytes are one zlib stream, all of it, and it gives every pixel.
    uLongf length = static_cast<uLongf>(s);
    uLong used = static_cast<uLong>(m);
    const int rc = uncompress2(image->pixels, &length, packed, &used);
    Check(rc == Z_OK && length == s && used == static_cast<uLong>(m));
    return image.release();
}

void CLoaderWorkInfoV3::ReadObject() {
    ModelObject* obj = model->AddObject();
    obj->name = ReadString();
    obj->visible = ReadBool() ? 1 : 0;
    const uint32_t nv = ReadCount(kVertexBytes);
    obj->vertices.reserve(nv);
    for (uint32_t i = 0; i < nv; ++i) {
        const double x = Bounded(ReadDouble()), y = Bounded(ReadDouble()),
                     z = Bounded(ReadDouble());
        obj->AddVertex(x, y, z);
        Advance();
    }
    const uint32_t nf = ReadCount(kFaceBytes);
    obj->faces.reserve(nf);
    for (uint32_t i = 0; i < nf; ++i) {
        ModelFace* face = obj->AddFace();
        face->material = ReadInt();
        // The part index waits in the running index until the parts exist.
        face->index = static_cast<uint32_t>(ReadInt());
        face->normal[0] = ReadDouble();
        face->normal[1] = ReadDouble();
        face->normal[2] = ReadDouble();
        face->planeD = ReadDouble();
        const uint32_t nc = ReadCount(kCornerBytes);
        face->corners.reserve(nc);
        for (uint32_t k = 0; k < nc; ++k) {
            Advance();
            const int32_t vi = ReadInt();
            Check(vi >= 0 && static_cast<uint32_t>(vi) < nv);
            ModelHalfEdge* c = face->AddCorner(obj->vertices[static_cast<size_t>(vi)].get());
            c->pos2d[0] = Bounded(ReadDouble());
            c->pos2d[1] = Bounded(ReadDouble());
            c->u = ReadDouble();
            c->v = ReadDouble();
            c->flap.hasFlap = ReadBool() ? 1 : 0;
            c->flap.width = Bounded(ReadDouble());
            c->flap.angle1 = ReadDouble();
            c->flap.angle2 = ReadDouble();
            for (float& f : c->flap.fillColor) f = ReadFloat();
            for (float& f : c->lineColor) f = ReadFloat();
        }
        // The file holds the corners in the order they were saved in: the
        // turn to the shorter diagonal happened when the model came in, and
        // done again it could move a face's first corner on every open.
        face->LinkCornersInOrder();
    }
    const uint32_t ne = ReadCount(kEdgeBytes);
    obj->edges.reserve(ne);
    io::CornerFinder corners;
    for (uint32_t i = 0; i < ne; ++i) {
        Advance();
        const int32_t fa = ReadInt(), fb = ReadInt(), v1 = ReadInt(), v2 = ReadInt();
        const bool joined = ReadBool();
        const bool split = ReadBool();
        const int32_t cut = ReadInt();
        auto faceAt = [&](int32_t k) -> ModelFace* {
            if (k == -1) return nullptr;
            Check(k >= 0 && static_cast<uint32_t>(k) < nf);
            return obj->faces[static_cast<size_t>(k)].get();
        };
        ModelFace* faceA = faceAt(fa);
        ModelFace* faceB = faceAt(fb);
        Check(v1 >= 0 && static_cast<uint32_t>(v1) < nv && v2 >= 0 && static_cast<uint32_t>(v2) < nv);
        ModelVertex* vert1 = obj->vertices[static_cast<size_t>(v1)].get();
        ModelVertex* vert2 = obj->vertices[static_cast<size_t>(v2)].get();
        ModelEdge* e = io::AddWorkFileEdge(*obj, corners, faceA, faceB, vert1, vert2, joined);
        Check(e != nullptr);
        e->splitMark = split ? 1 : 0;
        e->designation = static_cast<uint32_t>(cut);
        e->ComputeGeometry();
    }
    Check(io::EveryCornerHasEdge(*obj));
}

void CLoaderWorkInfoV3::ReadMaterial() {
    model->materials.push_back(std::make_unique<Material>());
    Material& mat = *model->materials.back();
    mat.name = ReadString();
    for (float& f : mat.ambient) f = ReadFloat();
    for (float& f : mat.diffuse) f = ReadFloat();
    for (float& f : mat.emission) f = ReadFloat();
    for (float& f : mat.specular) f = ReadFloat();
    mat.shininess = ReadFloat();
    for (float& f : mat.displayColor) f = ReadFloat();
    if (ReadBool()) Check(mat.SetTextureImage(ReadPixelBlock()));
}

void CLoaderWorkInfoV3::ReadDevelopment() {
    document->SetDevelopment(std::make_unique<DevFigure>(document));
    DevFigure& fig = *document->development;
    fig.scale = Bounded(ReadDouble());
    fig.mirrored = ReadBool() ? 1 : 0;
    fig.extent.x = Bounded(ReadDouble());
    fig.extent.y = Bounded(ReadDouble());
    fig.extent.w = Bounded(ReadDouble());
    fig.extent.h = Bounded(ReadDouble());

    const uint32_t np = ReadCount(kPartBytes);
    io::CornerFinder corners;
    for (uint32_t i = 0; i < np; ++i) {
        Advance();
        const int32_t oi = ReadInt();
        Check(oi >= 0 && static_cast<size_t>(oi) < model->objects.size());
        ModelObject* obj = model->objects[static_cast<size_t>(oi)].get();
        fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
        TKpart& part = *fig.parts.back();
        part.bounds.x = Bounded(ReadDouble());
        part.bounds.y = Bounded(ReadDouble());
        part.bounds.w = Bounded(ReadDouble());
        part.bounds.h = Bounded(ReadDouble());
        // Only mode 5 stores names; mode 4 files get their objects' names
        // afterwards, modes 2 and 3 keep empty ones.
        if (formatMode == kWorkFileModeCurrent)
            part.name = ReadString();
        else
            part.name.clear();
        const uint32_t nl = ReadCount(kOutlineBytes);
        part.outline.reserve(nl);
        for (uint32_t k = 0; k < nl; ++k) {
            Advance();
            const bool flat = ReadBool();
            const int32_t style = ReadInt();
            Check(style >= 0 && style <= 3);
            // The corner on this side: on the stored vertex, with no line
            // yet. A fold names its joined twin (free too) as the other side;
            // an outline side has none.
            const ModelFace* faces[2] = {};
            const ModelVertex* vertices[2] = {};
            bool present[2];
            for (int side = 0; side < 2; ++side) {
                present[side] = ReadBool();
                if (!present[side]) continue;
                const int32_t fi = ReadInt(), vi = ReadInt();
                Check(fi >= 0 && static_cast<size_t>(fi) < obj->faces.size());
                Check(vi >= 0 && static_cast<size_t>(vi) < obj->vertices.size());
                faces[side] = obj->faces[static_cast<size_t>(fi)].get();
                vertices[side] = obj->vertices[static_cast<size_t>(vi)].get();
            }
            Check(present[0]);
            const auto hasLine = [](const ModelHalfEdge& c) { return c.outline != nullptr; };
            const auto fits = [&](const ModelHalfEdge& c) {
                const ModelHalfEdge* twin = c.joinedTwin;
                if (!present[1]) return twin == nullptr;
                return twin && twin->face == faces[1] && twin->vertex == vertices[1] &&
                       !twin->outline;
            };
            ModelHalfEdge* corner = corners.Find(*faces[0], vertices[0], hasLine, fits);
            Check(corner != nullptr);
            part.outline.push_back(std::make_unique<PartOutlineEdge>(corner));
            PartOutlineEdge& line = *part.outline.back();
            line.flat = flat ? 1 : 0;
            line.boundaryStyle = style;
        }
    }
    // Faces join their parts: those of hidden objects too, so that no part
    // of a hidden object is left empty.
    for (const auto& obj : model->objects) {
        for (const auto& f : obj->faces) {
            const auto k = static_cast<int32_t>(f->index);
            f->index = 0;
            if (k < 0 || static_cast<uint32_t>(k) >= np) continue;
            TKpart* part = fig.parts[static_cast<size_t>(k)].get();
            Check(part->object == obj.get());
            f->part = part;
            part->faces.push_back(f.get());
        }
    }
    // Every corner of a part has its outline record.
    for (const auto& obj : model->objects)
        for (const auto& f : obj->faces)
            if (f->part)
                for (const auto& c : f->corners) Check(c->outline != nullptr);
    for (const auto& part : fig.parts)
        for (const auto& line : part->outline) Check(line->a->face->part == part.get());

    const uint32_t nt = ReadCount(kTextBytes);
    for (uint32_t i = 0; i < nt; ++i) {
        Advance();
        fig.texts.push_back(std::make_unique<TKstring>());
        TKstring& t = *fig.texts.back();
        t.bounds.x = Bounded(ReadDouble());
        t.bounds.y = Bounded(ReadDouble());
        t.bounds.w = Bounded(ReadDouble());
        t.bounds.h = Bounded(ReadDouble());
        const double spacing = ReadDouble();
        Check(std::isfinite(spacing) && spacing > -2147483648.0 && spacing < 2147483648.0);
        t.lineSpacing = static_cast<int>(spacing);
        t.color = static_cast<uint32_t>(ReadInt());
        t.size = ReadInt();
        t.font = ReadString();
        const uint32_t nl = ReadCount(kStringBytes);
        t.lines.reserve(nl);
        for (uint32_t k = 0; k < nl; ++k) t.lines.push_back(ReadString());
    }
    for (auto* list : {&fig.imagesAbove, &fig.imagesBelow}) {
        const uint32_t ni = ReadCount(kImageBytes);
        for (uint32_t i = 0; i < ni; ++i) {
            Advance();
            list->push_back(std::make_unique<TKimage>());
            TKimage& im = *list->back();
            im.bounds.x = Bounded(ReadDouble());
            im.bounds.y = Bounded(ReadDouble());
            im.bounds.w = Bounded(ReadDouble());
            im.bounds.h = Bounded(ReadDouble());
            fig.imageMaterials.push_back(std::make_unique<Material>());
            im.material = fig.imageMaterials.back().get();
            Check(im.material->SetTextureImage(ReadPixelBlock()));
        }
    }
    for (const auto& part : fig.parts) RecalcKeepingStoredPlace(*part);
}

void CLoaderWorkInfoV3::ReadSettings() {
    DocSettings s;
    s.bDrawFlap = ReadBool();
    s.bDrawNumber = ReadBool();
    s.bEdgeIdReverse = ReadBool();
    const bool useMaterial = ReadBool();
    s.bCullEdge = ReadBool();
    s.iAngleEps = ReadInt();
    s.bDrawWhiteBkLine = ReadBool();
    s.iYamaLineType = ReadInt();
    s.iTaniLineType = ReadInt();
    s.iCutLineType = ReadInt();
    s.iEdgeNumberFontSize = ReadInt();
    s.paper.iPageType = static_cast<uint32_t>(ReadInt());
    if (s.paper.iPageType == CPaper::kCustomPaper) {
        s.paper.dCustomWidth = ReadDouble();
        s.paper.dCustomHeight = ReadDouble();
    }
    s.paper.bLandscape = static_cast<uint32_t>(ReadInt());
    s.paper.dPageMarginSide = ReadInt();
    s.paper.dPageMarginTop = ReadInt();
    for (double& d : s.mountainDash) d = ReadDouble();
    for (double& d : s.valleyDash) d = ReadDouble();
    s.outputMarks = ReadBool();
    s.defaultFlapWidth = Bounded(ReadDouble());
    std::string author, comment;
    if (formatMode == kWorkFileModeCurrent) {
        author = ReadString();
        comment = ReadString();
    }
    if (skipSettings) return;
    // A pair with a value of 0 or less is unused; a value that is no number
    // cannot be drawn either.
    for (double* dash : {s.mountainDash, s.valleyDash})
        for (int i = 0; i < 6; i += 2)
            if (!(dash[i] > 0) || !(dash[i + 1] > 0)) dash[i] = dash[i + 1] = -1.0;
    s.paper.ClampToValid();
    document->settings = s;
    NoMaterialFlag = useMaterial ? 0 : 1;
    if (formatMode == kWorkFileModeCurrent) {
        document->author = std::move(author);
        document->comment = std::move(comment);
    }
}

int CLoaderWorkInfoV3::Read() {
    stringKey = 0;
    codePage = 0;
    // The header line, at most 511 bytes up to its line feed.
    {
        const uint64_t limit = std::min<uint64_t>(511, in_.Size());
        if (limit == 0) return 1;
        uint64_t k = 0;
        while (k < limit && in_.U8() != '\n') ++k;
    }
    formatMode = ReadInt();
    const int32_t minor = ReadInt();
    const int32_t formatNumber = ReadInt();
    if (formatMode < 2) {
        platform::messages().Show(platform::LoadStr(182));
        return 3;
    }
    if (formatMode > kWorkFileModeCurrent) {
        // A newer layout: its header may name the program that wrote it.
        std::string name;
        if (in_.Remaining() >= 4) {
            const int32_t n = ReadInt();
            if (n > 1 && n <= kMaxAppNameBytes && in_.Fits(static_cast<uint64_t>(n), 1)) {
                const uint8_t* p = in_.Take(static_cast<uint64_t>(n));
                std::string raw(reinterpret_cast<const char*>(p), static_cast<size_t>(n) - 1);
                name = platform::CodePageToUtf8Lossy(platform::kAnsiCodePage,
                                                     raw.substr(0, raw.find('\0')));
            }
        }
        if (!name.empty()) {
            std::string text = platform::LoadStr(284);
            const size_t at = text.find("%s");
            if (at != std::string::npos) text.replace(at, 2, name);
            platform::messages().Show(text);
        } else {
            platform::messages().Show(platform::LoadStr(183));
        }
        return 3;
    }
    std::string appName;
    if (formatMode == kWorkFileModeCurrent) {
        appName = ReadRawString();
        stringKey = ReadInt();
    }
    ReadRawString();  // locale name, not used
    const std::string cpText = ReadRawString();
    if (formatNumber == 301 || formatNumber == 401) {
        codePage = io::ParseInt(cpText);
    } else {
        std::string lower = cpText;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // "Sfhit-JIS": the spelling the older files carry.
        codePage = lower == "sfhit-jis" ? 932 : 0;
    }
    if (codePage == 0) codePage = platform::kAnsiCodePage;
    document->codePage = static_cast<uint32_t>(codePage);
    if (formatMode == kWorkFileModeCurrent && minor > 0)
        platform::messages().Show(platform::LoadStr(162));

    document->lockLevel = ReadInt();
    document->digest = ReadString();
    if (formatMode == kWorkFileModeCurrent) {
        document->showAuthor = ReadBool() ? 1 : 0;
        document->passSet = ReadBool() ? 1 : 0;
    } else {
        document->showAuthor = 0;
        document->passSet = document->lockLevel != 0 ? 1 : 0;
    }
    model->size = Bounded(ReadDouble());
    for (double& c : model->center) c = Bounded(ReadDouble());

    // The records: long work for a large model, under the progress window.
    progress_.Start();
    nextProgressAt_ = 0;
    const uint32_t no = ReadCount(kObjectBytes);
    for (uint32_t i = 0; i < no; ++i) {
        Advance();
        ReadObject();
    }
    const uint32_t nm = ReadCount(kMaterialBytes);
    for (uint32_t i = 0; i < nm; ++i) {
        Advance();
        ReadMaterial();
    }
    for (const auto& obj : model->objects)
        for (const auto& f : obj->faces) Check(f->material >= -1 && f->material < static_cast<int>(nm));
    model->RebuildVertexCornerLists();
    FindMirrorPartnerEdges(model);

    if (ReadBool()) {
        ReadDevelopment();
    } else {
        for (const auto& obj : model->objects)
            for (const auto& f : obj->faces) f->index = 0;
    }
    // Joined twins lie in one part (and there are none without a development).
    for (const auto& obj : model->objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners)
                if (c->joinedTwin) Check(f->part && c->joinedTwin->face->part == f->part);
    ReadSettings();
    ReadInt();  // end marker, not tested
    progress_.Update(in_.Size(), in_.Size());
    // Line kinds are not stored: they follow from the edges and settings read.
    if (document->development) ClassifyPartEdgeLines(*document->development);
    if (formatMode == kWorkFileModePrevious && document->development)
        document->NamePartsAfterObjects();
    return 0;
}

int CLoaderWorkInfoV3::LoadFromBytes(const uint8_t* data, size_t size) {
    if (!document || !model) return 1;
    in_ = io::ByteReader(data, size);
    try {
        return Read();
    } catch (const import_exception&) {
        return 1;
    } catch (const bad_work_file&) {
        return 1;
    } catch (const import_cancelled&) {
        return 3;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

int CLoaderWorkInfoV3::Load() {
    if (!bytes_.Load(path)) return 1;
    const int rc = LoadFromBytes(bytes_.data(), bytes_.size());
    bytes_.Clear();
    return rc;
}

int LoadWorkFileV3(const std::string& path, PMdoc* doc, int skipSettings) {
    CLoaderWorkInfoV3 loader(path, doc, skipSettings);
    return loader.Load();
}

int LoadWorkFile(const std::string& path, PMdoc* doc, int skipSettings, int* formatVersion) {
    io::FileBytes bytes;
    if (!bytes.Load(path) || bytes.size() == 0) return 1;
    // Only the first nine bytes of the first line are compared.
    std::string_view first = bytes.text().substr(0, 511);
    first = first.substr(0, first.find('\n'));
    const bool v3 = first.substr(0, 9) == std::string_view(kWorkFileHeader, 9);
    if (formatVersion) *formatVersion = v3 ? 3 : 2;
    if (v3) {
        CLoaderWorkInfoV3 loader(path, doc, skipSettings);
        return loader.LoadFromBytes(bytes.data(), bytes.size());
    }
    return LoadWorkFileV2FromBytes(path, bytes.text(), doc, skipSettings);
}

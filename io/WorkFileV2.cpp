// The older text layout of the work file, read only.
#include "io/WorkFileV2.h"

#include <cmath>
#include <memory>
#include <utility>

#include "core/base/Geometry.h"
#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/document/Document.h"
#include "core/edit/EdgeOps.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/base/Paper.h"
#include "io/ImportFrame.h"
#include "io/Md5.h"
#include "io/WorkFileEdges.h"
#include "platform/Messages.h"
#include "platform/Services.h"

namespace {

// The text ends inside a record, or a record names something that is not
// there: the load fails with 1.
struct bad_v2_file {};

// A failed condition leaves the reader by exception. LoadFromText catches it and returns 1, so the
// record readers need no error results of their own.
void Check(bool ok) {
    if (!ok) throw bad_v2_file{};
}

// Texture rows were read into a buffer of 12 288 bytes.
constexpr int kMaxTextureWidth = 4096;

}  // namespace

// A null document gives a null model, which LoadFromText turns into result 1 before reading. The
// skip flag is stored inverted, and in this reader it governs just the shell's material display
// flag in ReadInfo.
CLoaderWorkInfoV2::CLoaderWorkInfoV2(const std::string& filePath, PMdoc* doc, int skipSettings)
    : document(doc),
      path(filePath),
      model(doc ? doc->model.get() : nullptr),
      readSettings(skipSettings ? 0 : 1) {}

// Tokens are views into text_, not copies, so the text must outlive them. The cursor stops on the
// whitespace after the token without consuming it, which lets a following RestOfLine finish the
// same line.
bool CLoaderWorkInfoV2::NextToken(std::string_view& token) {
    while (pos_ < text_.size() && io::IsSpace(text_[pos_])) ++pos_;
    // Reached with nothing but whitespace left; the caller's token stays as it was.
    if (pos_ >= text_.size()) return false;
    const size_t start = pos_;
    while (pos_ < text_.size() && !io::IsSpace(text_[pos_])) ++pos_;
    token = text_.substr(start, pos_ - start);
    return true;
}

// For tokens a record cannot do without. The plain NextToken is kept for the top level loop, where
// running out of text is a normal end.
std::string_view CLoaderWorkInfoV2::Token() {
    std::string_view t;
    Check(NextToken(t));
    return t;
}

int CLoaderWorkInfoV2::Int() {
    return io::ParseInt(Token());
}

double CLoaderWorkInfoV2::Real() {
    return io::ParseDouble(Token());
}

// Returns what is left of the current line and moves past its newline. After a Token it yields the
// tail of that token's line, often empty, so a whole-line value needs a RestOfLine first and then
// a Line.
std::string_view CLoaderWorkInfoV2::RestOfLine() {
    const size_t start = pos_;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    // The last line may lack a newline; the cursor then rests at the end of the text and not one
    // past it.
    pos_ = end < text_.size() ? end + 1 : end;
    std::string_view line = text_.substr(start, end - start);
    // Written with CR LF on Windows; the CR is no part of the text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Differs from RestOfLine just at the end of the text, where this fails the load. An empty line in
// the middle is accepted and gives an empty string.
std::string_view CLoaderWorkInfoV2::Line() {
    Check(pos_ < text_.size());
    return RestOfLine();
}

// Reads one object: name line, visibility, vertices, faces with their corners, then edges. Edges
// refer to faces and vertices by index within this object, so those lists must be complete first.
// Part indices are just noted here, because the parts come later in the text.
void CLoaderWorkInfoV2::ReadSolid() {
    ModelObject* obj = model->AddObject();
    // Skips the record's first word and the rest of its line, so that Line below takes the
    // complete name line, spaces included.
    Token();
    RestOfLine();
    obj->name = io::ModelName(names_, Line());
    obj->visible = Int() != 0 ? 1 : 0;
    // Passes over any tokens before the keyword. The loop cannot run on past the text, since Token
    // throws at its end; the "faces" and "edges" searches below work the same way.
    while (Token() != "vertices") {
    }
    const int nv = Int();
    for (int i = 0; i < nv; ++i) {
        const double x = Real(), y = Real(), z = Real();
        // Rejects infinities and NaN before the vertex is added, so later geometry starts from
        // finite numbers.
        Check(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
        obj->AddVertex(x, y, z);
    }
    while (Token() != "faces") {
    }
    const int nf = Int();
    double widthSum = 0;
    size_t cornerCount = 0;
    for (int i = 0; i < nf; ++i) {
        progress_.Update(pos_, text_.size());
        ModelFace* face = obj->AddFace();
        face->material = Int();
        // The index cannot be resolved yet, as no part has been made. LinkFacesToParts looks it up
        // later, with -1 meaning the face lies in no part.
        facePart_[face] = Int();
        facesInOrder_.push_back(face);
        face->normal[0] = Real();
        face->normal[1] = Real();
        face->normal[2] = Real();
        face->planeD = Real();
        const int nc = Int();
        for (int k = 0; k < nc; ++k) {
            const int vi = Int();
            // The sign is tested before the cast; a negative index turned to size_t would become a
            // huge value.
            Check(vi >= 0 && static_cast<size_t>(vi) < obj->vertices.size());
            ModelHalfEdge* c = face->AddCorner(obj->vertices[static_cast<size_t>(vi)].get());
            c->pos2d[0] = Real();
            c->pos2d[1] = Real();
            c->u = Real();
            c->v = Real();
            c->flap.hasFlap = Int() != 0 ? 1 : 0;
            // Kept aside until BuildOutlines, because the outline line that takes the mark does
            // not exist yet.
            cornerMark_[c] = Int() != 0 ? 1 : 0;
            // Centimetres in the file.
            c->flap.width = Real() * 10.0;
            Check(WithinModelBound(c->flap.width));
            widthSum += c->flap.width;
            ++cornerCount;
        }
        // The file holds the corners in the order they were saved in: the
        // turn to the shorter diagonal happened when the model came in, and
        // done again it could move a face's first corner on every open.
        face->LinkCornersInOrder();
    }
    // The default flap width is the mean over this solid's corners, rounded to a tenth: a mean of
    // 4.26 gives 42.6 + 0.5 = 43.1, cut to 43, hence 4.3. A later solid with corners overwrites
    // it. The range test comes first because converting a double outside the range of int is
    // undefined.
    if (cornerCount > 0) {
        const double mean = widthSum / static_cast<double>(cornerCount);
        const double rounded = mean * 10.0 + 0.5;
        if (std::isfinite(rounded) && std::fabs(rounded) < 2147483647.0)
            document->settings.defaultFlapWidth = static_cast<int>(rounded) * 0.1;
    }
    while (Token() != "edges") {
    }
    const int ne = Int();
    // One finder serves all edges of this object and is passed to each AddWorkFileEdge call; the
    // next solid starts with a fresh one.
    io::CornerFinder corners;
    for (int i = 0; i < ne; ++i) {
        progress_.Update(pos_, text_.size());
        const int fa = Int(), fb = Int(), v1 = Int(), v2 = Int(), joined = Int(), flags = Int();
        auto faceAt = [&](int k) -> ModelFace* {
            // An edge may have a face on one side alone; -1 stands for the missing side and
            // becomes a null pointer. Any other index must name a face of this object.
            if (k == -1) return nullptr;
            Check(k >= 0 && static_cast<size_t>(k) < obj->faces.size());
            return obj->faces[static_cast<size_t>(k)].get();
        };
        ModelFace* faceA = faceAt(fa);
        ModelFace* faceB = faceAt(fb);
        Check(v1 >= 0 && static_cast<size_t>(v1) < obj->vertices.size());
        Check(v2 >= 0 && static_cast<size_t>(v2) < obj->vertices.size());
        ModelVertex* vert1 = obj->vertices[static_cast<size_t>(v1)].get();
        ModelVertex* vert2 = obj->vertices[static_cast<size_t>(v2)].get();
        ModelEdge* e = io::AddWorkFileEdge(*obj, corners, faceA, faceB, vert1, vert2, joined != 0);
        Check(e != nullptr);
        // Bit 16 is tested by itself, while the two designations compare the complete value. Flags
        // of 6 give designation 1 and 7 give 2, but 22, which is 16 + 6, sets the visited mark and
        // no designation.
        if (flags & 16) edgeVisited_[e] = 1;
        if (flags == 6) e->designation = 1;
        if (flags == 7) e->designation = 2;
    }
    // Later steps look up a corner's edge, as BuildOutlines does for its visited mark, so a corner
    // left without one fails the load here.
    Check(io::EveryCornerHasEdge(*obj));
}

// Makes a part for an object already read, so the solids must precede the parts in the text. The
// bounds are stored as they stand in the file; x and y are scaled in FinishInfo.
void CLoaderWorkInfoV2::ReadPart() {
    DevFigure& fig = *document->development;
    const int oi = Int();
    Check(oi >= 0 && static_cast<size_t>(oi) < model->objects.size());
    fig.parts.push_back(std::make_unique<TKpart>(&fig, model->objects[static_cast<size_t>(oi)].get()));
    TKpart& part = *fig.parts.back();
    part.bounds.x = Real();
    part.bounds.y = Real();
    part.bounds.w = Real();
    part.bounds.h = Real();
}

// Resolves the part indices noted by ReadSolid. It walks facesInOrder_ and not the map, whose
// order is unspecified, so a part lists its faces in file order.
void CLoaderWorkInfoV2::LinkFacesToParts() {
    DevFigure& fig = *document->development;
    for (ModelFace* face : facesInOrder_) {
        const int k = facePart_[face];
        if (k == -1) continue;
        Check(k >= 0 && static_cast<size_t>(k) < fig.parts.size());
        TKpart* part = fig.parts[static_cast<size_t>(k)].get();
        // A part unfolds faces of one object, so a face that names a part of another object fails
        // the load.
        Check(part->object == face->object);
        face->part = part;
        part->faces.push_back(face);
    }
}

// The default material is parsed in full like the others, since the cursor has to end up behind
// its record, but its values are not kept.
void CLoaderWorkInfoV2::ReadMaterial(bool isDefault) {
    auto mat = std::make_unique<Material>();
    Token();
    RestOfLine();
    mat->name = io::ModelName(names_, Line());
    float params[17];
    for (float& p : params) p = static_cast<float>(Real());
    float color[3];
    for (float& c : color) c = static_cast<float>(Real());
    if (!isDefault) {
        mat->SetParameters(params);
        std::copy_n(color, 3, mat->displayColor);
    }
    // The word before the texture flag is skipped. When the flag is not 0, the rest of that line
    // and one more whole line are passed over before the size.
    Token();
    if (Int() != 0) {
        RestOfLine();
        Line();
        const int w = Int();
        const int h = Int();
        // Consumes the newline after the height, so the cursor stands on the first pixel byte.
        // Without this the newline would be taken as picture data and shift all rows.
        RestOfLine();
        Check(w > 0 && w <= kMaxTextureWidth && h > 0);
        const uint64_t row = static_cast<uint64_t>(w) * 3;
        // The rows are raw bytes; the height is bounded by what is left.
        Check(static_cast<uint64_t>(h) <= (text_.size() - pos_) / row);
        auto image = std::make_unique<TextureImage>();
        Check(image->Allocate(w, h));
        const uint64_t bytes = row * static_cast<uint64_t>(h);
        std::copy_n(text_.data() + pos_, bytes, image->pixels);
        // The cursor jumps over the raw bytes, which could otherwise be split into tokens.
        pos_ += bytes;
        // The raw pointer is handed over by release. A refused texture fails the load for a listed
        // material, but not for the default one, which is dropped anyway.
        Check(mat->SetTextureImage(image.release()) || isDefault);
    }
    if (!isDefault) model->materials.push_back(std::move(mat));
}

// Reads one text element of a single line. Width and height become millimetres here, while x and y
// wait for the 2D scale from the info block, which FinishInfo applies.
void CLoaderWorkInfoV2::ReadText() {
    Token();
    std::unique_ptr<TKstring> text = std::make_unique<TKstring>();
    RestOfLine();
    text->font = io::ModelName(names_, Line());
    text->lines.push_back(io::ModelName(names_, Line()));
    text->size = Int();
    text->bounds.x = Real();
    text->bounds.y = Real();
    text->bounds.w = Real() * 10.0;
    text->bounds.h = Real() * 10.0;
    Token();
    const int r = Int(), g = Int(), b = Int();
    // Red goes in the lowest byte: 255, 128, 0 gives 255 + 256 * 128 = 33023.
    text->color = static_cast<uint32_t>(r) + 256u * static_cast<uint32_t>(g) +
                  65536u * static_cast<uint32_t>(b);
    // A text before any development has nowhere to go: it is dropped.
    if (document->development) document->development->texts.push_back(std::move(text));
}

// Reads name and value pairs up to "/info", in any order. Simple settings go straight to the
// document; values that depend on each other or on the finished model are collected and applied by
// FinishInfo once the key has matched. Returns false when the key is absent or differs.
bool CLoaderWorkInfoV2::ReadInfo() {
    double mag3d = 1.0, mag2d = 1.0;
    int reverse = 0, lockLevel = 0, tani = 0, yama = 0, cut = 0, pageType = 0;
    std::string key;
    bool haveKey = false;
    DocSettings& s = document->settings;
    for (;;) {
        const std::string_view name = Token();
        if (name == "/info") break;
        // The value is taken before the name is looked at, so an unknown name still uses up its
        // pair and the loop stays in step.
        const std::string_view value = Token();
        const int i = io::ParseInt(value);
        if (name == "dMag3d") mag3d = io::ParseDouble(value);
        else if (name == "dMag2d") mag2d = io::ParseDouble(value);
        else if (name == "bReverse") reverse = i;
        else if (name == "key") { key = std::string(value); haveKey = true; }
        else if (name == "iLLevel") lockLevel = i;
        else if (name == "iAngleEps") s.iAngleEps = i;
        else if (name == "iTaniLineType") tani = i;
        else if (name == "iYamaLineType") yama = i;
        else if (name == "iCutLineType") cut = i;
        else if (name == "bDrawFlap") s.bDrawFlap = i != 0;
        else if (name == "bDrawNumber") s.bDrawNumber = i != 0;
        // The shell's display flag; an additional import leaves it alone.
        else if (name == "bUseMaterial") { if (readSettings) NoMaterialFlag = i == 0 ? 1 : 0; }
        else if (name == "iEdgeNumberFontSize") s.iEdgeNumberFontSize = i;
        else if (name == "bEdgeIdReverse") s.bEdgeIdReverse = i != 0;
        else if (name == "bCullEdge") s.bCullEdge = i != 0;
        else if (name == "iPageType") pageType = i;
        else if (name == "dPageMarginSide" || name == "dPageMarginTop") {
            // Centimetres to whole millimetres, with the fraction cut off: 1.55 becomes 15.5 and
            // is stored as 15. The range is tested first, as in the flap width above.
            const double mm = io::ParseDouble(value) * 10.0;
            Check(std::isfinite(mm) && std::fabs(mm) < 2147483647.0);
            (name == "dPageMarginSide" ? s.paper.dPageMarginSide : s.paper.dPageMarginTop) =
                static_cast<int>(mm);
        }
        else if (name == "bDrawWhiteBkLine") s.bDrawWhiteBkLine = i != 0;
        // bEnableLineAlpha, dTextureLineAlpha and unknown keys: value passed over.
    }
    // The key binds the lock level to the model; a block without one fails.
    if (!haveKey || MD5HexString(FormatLockFingerprint(*model, lockLevel)) != key) return false;
    // Must come after the key comparison, which uses the model as it was read; FinishInfo rescales
    // the vertices.
    FinishInfo(lockLevel, key, mag3d, mag2d, reverse, tani, yama, cut, pageType);
    return true;
}

// Turns the values as read into the program's units and rebuilds what depends on them. The model
// part runs for any document; the part from the development on is skipped if there is none. The
// order matters: positions, then face normals and edge geometry, then the 2D figure, then its
// outlines.
void CLoaderWorkInfoV2::FinishInfo(int lockLevel, const std::string&, double mag3d, double mag2d,
                                   int reverse, int tani, int yama, int cut, int pageType) {
    DocSettings& s = document->settings;
    document->lockLevel = lockLevel;
    if (lockLevel != 0) document->v2LockFlag = 1;
    s.iCutLineType = cut == 1 ? 1 : 0;
    // Maps a stored line type: 0 stays 0, 1 and 2 select the given patterned type with one of two
    // dash tables, and other values become 1. Outside the patterned case the dash array is left as
    // it was.
    auto lineType = [](int value, int patterned, int& type, double dash[6]) {
        static const double kDash1[6] = {1, 1, -1, -1, -1, -1};
        static const double kDash2[6] = {2, 1, 0.5, 1, -1, -1};
        if (value == 0) {
            type = 0;
        } else if (value == 1 || value == 2) {
            type = patterned;
            std::copy_n(value == 1 ? kDash1 : kDash2, 6, dash);
        } else {
            type = 1;
        }
    };
    lineType(tani, 2, s.iTaniLineType, s.valleyDash);
    lineType(yama, 3, s.iYamaLineType, s.mountainDash);
    // The stored number holds paper and orientation together, the lowest bit being landscape: 5
    // gives paper 4 in landscape, 2 gives paper 1 upright. A number outside 0 to 7 leaves the
    // paper setting alone.
    if (pageType >= 0 && pageType <= 7) {
        static const uint32_t kPaper[8] = {0, 0, 1, 1, 4, 4, 5, 5};
        s.paper.iPageType = kPaper[pageType];
        s.paper.bLandscape = static_cast<uint32_t>(pageType & 1);
    }
    // Margins from the file may leave no printable area.
    s.paper.ClampToValid();
    // A scale of 0 or one that is no number would divide the model away.
    Check(std::isfinite(mag3d) && mag3d != 0.0 && std::isfinite(mag2d));
    for (const auto& obj : model->objects) {
        for (const auto& v : obj->vertices)
            for (double& p : v->pos) {
                // The file holds positions multiplied by the 3D scale: 50 with a scale of 2
                // becomes 25. The bound is tested after the division, because a tiny scale can
                // blow up an ordinary value.
                p /= mag3d;
                Check(WithinModelBound(p));
            }
        // Recomputed from the rescaled vertices, replacing the normals read from the file.
        for (const auto& f : obj->faces) f->ComputeNormal();
    }
    model->RebuildVertexCornerLists();
    model->UpdateEdgeGeometry();
    // The model size is the longest side of the box from the "model" record: corners 0, 0, 0 and
    // 10, 40, 20 give 40. The absolute values allow the two corners in either order. Without an
    // earlier "model" record all six numbers are 0 and so is the size.
    model->size = std::max({std::fabs(modelExtent[3] - modelExtent[0]),
                            std::fabs(modelExtent[4] - modelExtent[1]),
                            std::fabs(modelExtent[5] - modelExtent[2])});
    Check(WithinModelBound(model->size));
    if (options().bSetFlapAngleAutoForOldKVX) model->ResetFlapAngles();
    DevFigure* fig = document->development.get();
    if (!fig) return;
    fig->mirrored = reverse != 0 ? 1 : 0;
    // The figure's scale takes back the 3D scale the vertices were divided by: 2 and 0.5 give 10 *
    // 2 * 0.5 = 10.
    fig->scale = 10.0 * mag3d * mag2d;
    Check(WithinModelBound(fig->scale));
    // The flat coordinates take the 2D scale and the centimetre factor, but not the 3D scale: with
    // 0.5 the factor is 5, and an x of 3 becomes 15.
    const double k = 10.0 * mag2d;
    for (const auto& part : fig->parts) {
        part->bounds.x *= k;
        part->bounds.y *= k;
        Check(WithinModelBound(part->bounds.x) && WithinModelBound(part->bounds.y));
        // Corners are reached through the parts, so a face outside all parts keeps its flat
        // coordinates as read.
        for (ModelFace* f : part->faces)
            for (const auto& c : f->corners) {
                c->pos2d[0] *= k;
                c->pos2d[1] *= k;
                Check(WithinModelBound(c->pos2d[0]) && WithinModelBound(c->pos2d[1]));
            }
    }
    for (const auto& t : fig->texts) {
        t->bounds.x *= k;
        t->bounds.y *= k;
        // The stored y lies one text height above the y kept here in value. The height is already
        // in millimetres, so the subtraction has to follow the scaling: 4 * 5 - 6 = 14.
        t->bounds.y -= t->bounds.h;
        Check(WithinModelBound(t->bounds.x) && WithinModelBound(t->bounds.y) &&
              WithinModelBound(t->bounds.w) && WithinModelBound(t->bounds.h));
    }
    // The outlines are made from the scaled corners, and the bounds and line classes are worked
    // out once the parts are complete.
    BuildOutlines();
    for (const auto& part : fig->parts) part->RecalcBounds();
    ClassifyPartEdgeLines(*fig);
}

// Two passes. The first gives the corners their outline lines and moves the marks kept since
// ReadSolid onto them; the second settles which side of a joined pair carries the flap. The styles
// in the first pass use the flap flags as the file had them.
void CLoaderWorkInfoV2::BuildOutlines() {
    DevFigure& fig = *document->development;
    for (const auto& part : fig.parts) {
        for (ModelFace* f : part->faces) {
            for (const auto& c : f->corners) {
                // A corner that already has its outline line gets no second one.
                if (c->outline) continue;
                // A fold joins two faces of one part.
                if (c->joinedTwin) Check(c->joinedTwin->face->part == part.get());
                part->outline.push_back(std::make_unique<PartOutlineEdge>(c.get()));
                PartOutlineEdge& line = *part->outline.back();
                // The file marks lines that are not flat, so the mark is inverted: 0 gives flat 1.
                line.flat = cornerMark_[c.get()] == 0 ? 1 : 0;
                // Applies to open edges with a flap: style 1 if the edge had its visited bit,
                // otherwise 2. Other lines keep the style they were constructed with.
                if (!c->twin && c->flap.hasFlap)
                    line.boundaryStyle = edgeVisited_[c->edge] == 0 ? 2 : 1;
            }
        }
    }
    // Every joined pair gets one flap, on one side: the one on the smaller
    // face, whatever the file marked.
    for (const auto& part : fig.parts) {
        for (ModelFace* f : part->faces) {
            for (const auto& c : f->corners) {
                ModelHalfEdge* t = c->twin;
                if (!t || !c->joinedTwin) continue;
                // Both corners of a pair pass through here and agree when the areas differ: for 10
                // and 4 either visit puts the flap on the face of 4. With equal areas the
                // comparison is false both times, so the corner visited last keeps the flap.
                const bool toTwin = t->face->GetArea() < f->GetArea();
                t->flap.hasFlap = toTwin ? 1 : 0;
                c->flap.hasFlap = toTwin ? 0 : 1;
            }
        }
    }
}

// Dispatches on the top level keywords and ignores a token it does not know. Solids must come
// before parts and both before info, since the later records use the earlier ones. Nothing is
// rolled back on failure, so after a result other than 0 the document may be partly filled.
int CLoaderWorkInfoV2::LoadFromText(std::string_view text) {
    if (!document || !model) return 1;
    text_ = text;
    names_ = io::ModelText(text);
    pos_ = 0;
    progress_.Start();
    try {
        std::string_view token;
        while (NextToken(token)) {
            if (token[0] == '#') {
                RestOfLine();
            } else if (token == "version" || token == "min_version") {
                Int();
            } else if (token == "model") {
                for (double& d : modelExtent) d = Real();
            } else if (token == "solids") {
                const int n = Int();
                for (int i = 0; i < n; ++i) ReadSolid();
            } else if (token == "parts") {
                const int n = Int();
                // With no parts the document gets no development, and the part indices noted for
                // the faces go unused.
                if (n != 0) {
                    document->SetDevelopment(std::make_unique<DevFigure>(document));
                    for (int i = 0; i < n; ++i) ReadPart();
                    LinkFacesToParts();
                }
            } else if (token == "defaultmaterial") {
                ReadMaterial(true);
            } else if (token == "materials") {
                const int n = Int();
                for (int i = 0; i < n; ++i) ReadMaterial(false);
            } else if (token == "text") {
                const int n = Int();
                for (int i = 0; i < n; ++i) ReadText();
            } else if (token == "info") {
                if (!ReadInfo()) return 1;
            } else if (token == "end") {
                break;
            }
        }
    } catch (const bad_v2_file&) {
        return 1;
    } catch (const import_cancelled&) {
        return 3;
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // Joined twins lie in one part; a file that joins faces outside its
    // parts does not check out.
    for (const auto& obj : model->objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners)
                if (c->joinedTwin && (!f->part || c->joinedTwin->face->part != f->part)) return 1;
    ValidateImportedModel(*model);
    return 0;
}

// The loaded bytes are a local that outlives the LoadFromText call, as the views into the text
// require.
int CLoaderWorkInfoV2::Load() {
    io::FileBytes bytes;
    if (!bytes.Load(path)) {
        platform::messages().Show("error" + path);
        return 1;
    }
    return LoadFromText(bytes.text());
}

int LoadWorkFileV2(const std::string& path, PMdoc* doc, int skipSettings) {
    CLoaderWorkInfoV2 loader(path, doc, skipSettings);
    return loader.Load();
}

int LoadWorkFileV2FromBytes(const std::string& path, std::string_view text, PMdoc* doc,
                            int skipSettings) {
    CLoaderWorkInfoV2 loader(path, doc, skipSettings);
    return loader.LoadFromText(text);
}

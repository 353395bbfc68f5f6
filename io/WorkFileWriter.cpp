// Saving the work file in the version-3 layout (format modes 5 and 4).
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/base/Paper.h"
#include "io/EditProtection.h"
#include "io/WorkFile.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace io {
namespace {
// Adapts zlib's compress to the replaceable function type. The length goes in as the room in dest
// and comes back as the bytes used.
int ZlibCompress(uint8_t* dest, unsigned long* destLen, const uint8_t* source,
                 unsigned long sourceLen) {
    uLongf len = *destLen;
    const int rc = compress(dest, &len, source, sourceLen);
    *destLen = len;
    return rc;
}
CompressFunction compressFunction = ZlibCompress;
// "Characters the file's code page cannot hold were saved as '?'."
constexpr int kStrCharactersLost = 311;
}  // namespace

// A null pointer puts the zlib version back.
void SetCompressFunctionForTest(CompressFunction f) {
    compressFunction = f ? f : ZlibCompress;
}
}  // namespace io

// Derives the text shift from the face count of all objects. The result lies in 1 to 255 and
// cannot be 0, which WriteString takes to mean no shift: 300 faces give 45 + 1 = 46, and a
// document without a model gives 1.
int WorkFileStringKey(const PMdoc& doc) {
    uint64_t faces = 0;
    if (doc.model)
        for (const auto& obj : doc.model->objects) faces += obj->faces.size();
    return static_cast<int>(faces % 255) + 1;
}

// Compresses tightly packed rows of three bytes per pixel. On false the output is empty; a
// compressor error is also shown to the user, while a bad size or missing pixels is left to the
// caller.
bool PackPixelBlock(int width, int height, const uint8_t* pixels, std::string& packed) {
    packed.clear();
    if (width <= 0 || height <= 0 || !pixels) return false;
    // 64-bit sizes: w x h x 3 and the buffer bound overflow 32 bits long
    // before the texture cap.
    const uint64_t s = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    if (s > kMaxTextureBytes) return false;
    // Working room of one and a half times the data plus a small reserve, as compressed data can
    // be longer than its source: 100 x 50 pixels are 15000 bytes and get 22518. The bound must fit
    // in 32 signed bits, the width in which the packed length is stored.
    const uint64_t bound = (s + 12) * 3 / 2;
    if (bound > static_cast<uint64_t>(INT32_MAX)) return false;
    packed.resize(static_cast<size_t>(bound));
    unsigned long m = static_cast<unsigned long>(bound);
    const int rc = io::compressFunction(reinterpret_cast<uint8_t*>(packed.data()), &m, pixels,
                                        static_cast<unsigned long>(s));
    if (rc != Z_OK) {
        char text[64];
        std::snprintf(text, sizeof text, "compress error %d", rc);
        platform::messages().Show(text);
        packed.clear();
        return false;
    }
    // The compressor has replaced the capacity in m by the length used, so the spare room is cut
    // off.
    packed.resize(m);
    return true;
}

// Lowest byte first, whatever the byte order of the machine: 258 is written as 2, 1, 0, 0. The
// shifts work on the unsigned value, so negative numbers keep their two's complement bytes.
void WorkFileWriter::WriteInt(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
    out.append(b, 4);
}

// Stores the bit pattern and not a converted number, so the value comes back exactly.
void WorkFileWriter::WriteFloat(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    WriteInt(static_cast<int32_t>(u));
}

// The low half goes first, which with WriteInt makes eight bytes in little-endian order: 1.0 ends
// in the bytes F0 and 3F.
void WorkFileWriter::WriteDouble(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    WriteInt(static_cast<int32_t>(static_cast<uint32_t>(u)));
    WriteInt(static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
}

void WorkFileWriter::WriteBool(bool v) {
    out.push_back(v ? 1 : 0);
}

// Writes the length, the bytes in the document's code page and a closing zero. The length counts
// the zero, so "abc" is stored with 4 and an empty text with 1.
void WorkFileWriter::WriteString(const std::string& text) {
    // The text ends at its first zero character, as a C string would.
    const std::string utf8 = text.substr(0, text.find('\0'));
    std::string bytes;
    // The exact conversion is tried first. If it fails, a lossy one takes its place and the loss
    // is remembered for one message after the save.
    if (!platform::Utf8ToCodePage(codePage, utf8, bytes)) {
        bytes = platform::Utf8ToCodePageLossy(codePage, utf8);
        // Plain ASCII comes through whatever the code page.
        for (char c : utf8) lostCharacters = lostCharacters || static_cast<uint8_t>(c) >= 0x80;
    }
    // Cut once more after conversion, so the stored length cannot run past a zero byte in the
    // converted text.
    bytes = bytes.substr(0, bytes.find('\0'));
    WriteInt(static_cast<int32_t>(bytes.size() + 1));
    // The shift wraps at 256: with key 46, 65 becomes 111 and 250 becomes 40. A byte of 210
    // becomes 0, so a shifted text can hold a zero inside and its end has to be found by the
    // length. The closing zero is added afterwards, unshifted.
    if (stringKey != 0)
        for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) + stringKey);
    out += bytes;
    out.push_back('\0');
}

// Gives the entities the numbers that stand for pointers in the file. Vertices and faces are
// counted from 0 within their own object, and their numbers are stored in the model itself. It has
// to run before any record is written, or the references would carry stale numbers.
void WorkFileWriter::NumberEntities() {
    objectIndex_.clear();
    partIndex_.clear();
    Model3D& model = *document->model;
    for (size_t oi = 0; oi < model.objects.size(); ++oi) {
        ModelObject& obj = *model.objects[oi];
        objectIndex_[&obj] = static_cast<int32_t>(oi);
        for (size_t i = 0; i < obj.vertices.size(); ++i)
            obj.vertices[i]->index = static_cast<uint32_t>(i);
        for (size_t i = 0; i < obj.faces.size(); ++i) obj.faces[i]->index = static_cast<uint32_t>(i);
    }
    // Without a development the part map stays empty, and WriteFace then writes -1.
    if (document->development) {
        const auto& parts = document->development->parts;
        for (size_t i = 0; i < parts.size(); ++i) partIndex_[parts[i].get()] = static_cast<int32_t>(i);
    }
}

void WorkFileWriter::WriteVertex(const double pos[3]) {
    WriteDouble(pos[0]);
    WriteDouble(pos[1]);
    WriteDouble(pos[2]);
}

// The fields go out in a fixed order without names or sizes, so a change of order or type here
// changes the layout. The vertex number counts within the object being written.
void WorkFileWriter::WriteCorner(const ModelHalfEdge& c) {
    WriteInt(static_cast<int32_t>(c.vertex->index));
    WriteDouble(c.pos2d[0]);
    WriteDouble(c.pos2d[1]);
    WriteDouble(c.u);
    WriteDouble(c.v);
    WriteBool(c.flap.hasFlap != 0);
    WriteDouble(c.flap.width);
    WriteDouble(c.flap.angle1);
    WriteDouble(c.flap.angle2);
    for (float f : c.flap.fillColor) WriteFloat(f);
    for (float f : c.lineColor) WriteFloat(f);
}

void WorkFileWriter::WriteFace(const ModelFace& face) {
    WriteInt(face.material);
    // A face outside all parts, or one whose part is not in the numbered list, is stored with -1.
    int32_t part = -1;
    if (face.part) {
        auto it = partIndex_.find(face.part);
        if (it != partIndex_.end()) part = it->second;
    }
    WriteInt(part);
    WriteDouble(face.normal[0]);
    WriteDouble(face.normal[1]);
    WriteDouble(face.normal[2]);
    WriteDouble(face.planeD);
    WriteInt(static_cast<int32_t>(face.corners.size()));
    for (const auto& c : face.corners) WriteCorner(*c);
}

// A missing side is written as -1. The joined flag is taken from side a, so an edge without that
// side is stored as not joined.
void WorkFileWriter::WriteEdge(const ModelEdge& e) {
    WriteInt(e.a ? static_cast<int32_t>(e.a->face->index) : -1);
    WriteInt(e.b ? static_cast<int32_t>(e.b->face->index) : -1);
    WriteInt(static_cast<int32_t>(e.v1->index));
    WriteInt(static_cast<int32_t>(e.v2->index));
    WriteBool(e.a && e.a->joinedTwin);
    WriteBool(e.splitMark != 0);
    WriteInt(static_cast<int32_t>(e.designation));
}

// The counts stand before their lists, and vertices and faces precede the edges that refer to them
// by number.
void WorkFileWriter::WriteObject(const ModelObject& obj) {
    WriteString(obj.name);
    WriteBool(obj.visible != 0);
    WriteInt(static_cast<int32_t>(obj.vertices.size()));
    for (const auto& v : obj.vertices) WriteVertex(v->pos);
    WriteInt(static_cast<int32_t>(obj.faces.size()));
    for (const auto& f : obj.faces) WriteFace(*f);
    WriteInt(static_cast<int32_t>(obj.edges.size()));
    for (const auto& e : obj.edges) WriteEdge(*e);
}

bool WorkFileWriter::WritePixelBlock(const TextureImage& image) {
    std::string packed;
    // Packing comes first, so a failure adds nothing to the output from this block.
    if (!PackPixelBlock(image.width, image.height, image.pixels, packed)) return false;
    WriteInt(image.width);
    WriteInt(image.height);
    WriteInt(static_cast<int32_t>(packed.size()));
    out += packed;
    return true;
}

// False means the texture could not be packed, and Build then gives up the whole save. A material
// without a texture is no failure: it gets a false flag and no block.
bool WorkFileWriter::WriteMaterial(const Material& mat) {
    WriteString(mat.name);
    for (float f : mat.ambient) WriteFloat(f);
    for (float f : mat.diffuse) WriteFloat(f);
    for (float f : mat.emission) WriteFloat(f);
    for (float f : mat.specular) WriteFloat(f);
    WriteFloat(mat.shininess);
    for (float f : mat.displayColor) WriteFloat(f);
    // Present when the prepared copy exists; the source image is what is stored.
    const bool present = mat.powerOfTwoImage && mat.sourceImage && mat.sourceImage->pixels;
    WriteBool(present);
    return !present || WritePixelBlock(*mat.sourceImage);
}

// Writes the line's two sides, either of which may be missing. A corner is identified by its face
// and vertex numbers; these count within an object, so they have meaning just together with the
// object number WritePart puts first.
void WorkFileWriter::WriteOutline(const PartOutlineEdge& line) {
    WriteBool(line.flat != 0);
    WriteInt(line.boundaryStyle);
    for (const ModelHalfEdge* c : {line.a, line.b}) {
        WriteBool(c != nullptr);
        if (c) {
            WriteInt(static_cast<int32_t>(c->face->index));
            WriteInt(static_cast<int32_t>(c->vertex->index));
        }
    }
}

void WorkFileWriter::WritePart(const TKpart& part) {
    auto it = objectIndex_.find(part.object);
    WriteInt(it == objectIndex_.end() ? -1 : it->second);
    WriteDouble(part.bounds.x);
    WriteDouble(part.bounds.y);
    WriteDouble(part.bounds.w);
    WriteDouble(part.bounds.h);
    // The name exists in the current layout alone; written in the previous mode, it would shift
    // all fields after it.
    if (formatMode == kWorkFileModeCurrent) WriteString(part.name);
    WriteInt(static_cast<int32_t>(part.outline.size()));
    for (const auto& line : part.outline) WriteOutline(*line);
}

void WorkFileWriter::WriteText(const TKstring& text) {
    WriteDouble(text.bounds.x);
    WriteDouble(text.bounds.y);
    WriteDouble(text.bounds.w);
    WriteDouble(text.bounds.h);
    WriteDouble(static_cast<double>(text.lineSpacing));
    WriteInt(static_cast<int32_t>(text.color));
    WriteInt(text.size);
    WriteString(text.font);
    WriteInt(static_cast<int32_t>(text.lines.size()));
    for (const auto& line : text.lines) WriteString(line);
}

// WriteImage follows these same pointers without testing them, so this must hold before it is
// called.
static bool ImageHasPicture(const TKimage& image) {
    const Material* m = image.material;
    return m && m->powerOfTwoImage && m->powerOfTwoImage->pixels;
}

// Stores the prepared copy, whereas WriteMaterial stores the source image.
bool WorkFileWriter::WriteImage(const TKimage& image) {
    WriteDouble(image.bounds.x);
    WriteDouble(image.bounds.y);
    WriteDouble(image.bounds.w);
    WriteDouble(image.bounds.h);
    return WritePixelBlock(*image.material->powerOfTwoImage);
}

void WorkFileWriter::WriteSettings() {
    const DocSettings& s = document->settings;
    WriteBool(s.bDrawFlap != 0);
    WriteBool(s.bDrawNumber != 0);
    WriteBool(s.bEdgeIdReverse != 0);
    WriteBool(NoMaterialFlag == 0);  // the shell keeps the inverse
    WriteBool(s.bCullEdge != 0);
    WriteInt(s.iAngleEps);
    WriteBool(s.bDrawWhiteBkLine != 0);
    WriteInt(s.iYamaLineType);
    WriteInt(s.iTaniLineType);
    WriteInt(s.iCutLineType);
    WriteInt(s.iEdgeNumberFontSize);
    int32_t page = static_cast<int32_t>(s.paper.iPageType);
    // The previous version knows no custom paper: it gets A4.
    if (page == static_cast<int32_t>(CPaper::kCustomPaper) && formatMode != kWorkFileModeCurrent)
        page = 0;
    WriteInt(page);
    // Tests the page number as written and not the setting. In the previous mode custom paper has
    // already become 0, so its two sizes are left out there.
    if (page == static_cast<int32_t>(CPaper::kCustomPaper)) {
        WriteDouble(s.paper.dCustomWidth);
        WriteDouble(s.paper.dCustomHeight);
    }
    WriteInt(static_cast<int32_t>(s.paper.bLandscape));
    WriteInt(s.paper.dPageMarginSide);
    WriteInt(s.paper.dPageMarginTop);
    for (double d : s.mountainDash) WriteDouble(d);
    for (double d : s.valleyDash) WriteDouble(d);
    WriteBool(s.outputMarks != 0);
    WriteDouble(s.defaultFlapWidth);
    if (formatMode == kWorkFileModeCurrent) {
        WriteString(document->author);
        WriteString(document->comment);
    }
}

// Puts the complete file together in memory. The state of an earlier run is reset first, so a
// writer can build again. On false the output may hold an unfinished file and must not be used.
bool WorkFileWriter::Build() {
    out.clear();
    stringKey = 0;
    lostCharacters = false;
    if (!document || !document->model) return false;
    NumberEntities();
    Model3D& model = *document->model;
    // The size less one leaves out the terminating zero of the header literal.
    out.append(kWorkFileHeader, sizeof kWorkFileHeader - 1);
    WriteInt(formatMode);
    WriteInt(0);
    WriteInt(kWorkFileFormatNumber);
    if (formatMode == kWorkFileModeCurrent) {
        // Written while the key is still 0, so the name stays unshifted. The key follows as a
        // plain number, and the strings after it are shifted by it. In the previous mode the key
        // remains 0 and all texts go out unshifted.
        WriteString(kWorkFileAppName);
        stringKey = WorkFileStringKey(*document);
        WriteInt(stringKey);
    }
    // The strings from here on use the document's own code page, with the system's ANSI page
    // standing in for 0.
    codePage = document->codePage != 0 ? static_cast<int>(document->codePage)
                                        : platform::kAnsiCodePage;
    WriteString(kWorkFileLocale);
    WriteString(std::to_string(codePage));
    WriteInt(document->lockLevel);
    // The pass itself is never written; the digest binds it to the model.
    WriteString(FormatModelDigest(model, document->pass, document->lockLevel));
    if (formatMode == kWorkFileModeCurrent) {
        WriteBool(document->showAuthor != 0);
        WriteBool(document->passSet != 0);
    }
    WriteDouble(model.size);
    WriteVertex(model.center);
    WriteInt(static_cast<int32_t>(model.objects.size()));
    for (const auto& obj : model.objects) WriteObject(*obj);
    WriteInt(static_cast<int32_t>(model.materials.size()));
    for (const auto& mat : model.materials)
        if (!WriteMaterial(*mat)) return false;
    const DevFigure* fig = document->development.get();
    WriteBool(fig != nullptr);
    if (fig) {
        WriteDouble(fig->scale);
        WriteBool(fig->mirrored != 0);
        WriteDouble(fig->extent.x);
        WriteDouble(fig->extent.y);
        WriteDouble(fig->extent.w);
        WriteDouble(fig->extent.h);
        WriteInt(static_cast<int32_t>(fig->parts.size()));
        for (const auto& p : fig->parts) WritePart(*p);
        WriteInt(static_cast<int32_t>(fig->texts.size()));
        for (const auto& t : fig->texts) WriteText(*t);
        // An image element without a picture has nothing the layout could
        // hold; it is left out.
        for (const auto* list : {&fig->imagesAbove, &fig->imagesBelow}) {
            // The count precedes the elements, so the list is walked twice. Both walks must use
            // the same test, or the number would not match the images that follow.
            int32_t n = 0;
            for (const auto& im : *list) n += ImageHasPicture(*im) ? 1 : 0;
            WriteInt(n);
            for (const auto& im : *list)
                if (ImageHasPicture(*im) && !WriteImage(*im)) return false;
        }
    }
    WriteSettings();
    WriteInt(kWorkFileEndMarker);
    return true;
}

// Returns 0 on success and 1 on failure. The file is written after Build has finished, so an
// unknown mode or a texture that cannot be packed leaves the file at the path untouched.
int WorkFileWriter::Write() {
    if (formatMode != kWorkFileModeCurrent && formatMode != kWorkFileModePrevious) return 1;
    if (!Build()) return 1;
    if (!platform::WriteFileAtomically(path, out.data(), out.size())) return 1;
    // Once per save, however many texts lost characters.
    if (lostCharacters) platform::messages().Show(platform::LoadStr(io::kStrCharactersLost));
    return 0;
}

int SaveWorkFile(const std::string& path, PMdoc* doc, int formatMode) {
    WorkFileWriter writer(path, doc, formatMode);
    return writer.Write();
}

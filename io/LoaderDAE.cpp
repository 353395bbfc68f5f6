#include "io/LoaderDAE.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/Matrix4.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/base/Geometry.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/Services.h"

// ---------------------------------------------------------------------------
// XML text

namespace io {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The code page of an encoding name from an XML declaration; 0 for UTF-8 and
// for names we do not know.
int CodePageOfEncoding(std::string_view name) {
    std::string n;
    for (char c : name) n += Lower(c);
    static const std::pair<const char*, int> kNames[] = {
        {"shift_jis", 932},   {"shift-jis", 932},    {"sjis", 932},        {"x-sjis", 932},
        {"cp932", 932},       {"windows-31j", 932},  {"ms932", 932},       {"ms_kanji", 932},
        {"csshiftjis", 932},  {"gb2312", 936},       {"gbk", 936},         {"cp936", 936},
        {"euc-kr", 949},      {"ks_c_5601-1987", 949}, {"cp949", 949},     {"big5", 950},
        {"cp950", 950},       {"iso-8859-1", 1252},  {"latin1", 1252},     {"us-ascii", 1252},
    };
    for (const auto& [text, cp] : kNames) {
        if (n == text) return cp;
    }
    for (const char* prefix : {"windows-", "cp"}) {
        const size_t len = std::strlen(prefix);
        if (n.size() == len + 4 && n.compare(0, len, prefix) == 0) {
            const int cp = ParseInt(std::string_view(n).substr(len));
            if (cp >= 1250 && cp <= 1258) return cp;
        }
    }
    return 0;
}

// The value of the encoding pseudo-attribute of a leading XML declaration;
// empty when there is none.
std::string_view DeclaredEncoding(std::string_view text) {
    if (text.substr(0, 5) != "<?xml") return {};
    const size_t end = text.find("?>");
    const std::string_view decl = text.substr(0, end == std::string_view::npos ? text.size() : end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    at += 8;
    while (at < decl.size() && (IsSpace(decl[at]) || decl[at] == '=')) ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
    const char quote = decl[at++];
    const size_t close = decl.find(quote, at);
    if (close == std::string_view::npos) return {};
    return decl.substr(at, close - at);
}

}  // namespace

std::string DecodeXmlText(std::string_view bytes) {
    std::string text;
    const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom) bytes.remove_prefix(3);
    const int cp = bom ? 0 : CodePageOfEncoding(DeclaredEncoding(bytes));
    if (cp != 0) {
        text = platform::CodePageToUtf8Lossy(cp, bytes);
    } else if (platform::IsValidUtf8(bytes)) {
        // UTF-8 by declaration or by default: valid as it is.
        return std::string(bytes);
    } else {
        // Text that is not UTF-8 was written in the ANSI code page, as the
        // other model formats are.
        text = platform::CodePageToUtf8Lossy(platform::kAnsiCodePage, bytes);
    }
    // TinyXML steps over a UTF-8 character by its lead byte: only valid
    // UTF-8 keeps it from stepping over a quote or a '<' (and lets the
    // nesting measure see what it sees).
    if (!platform::IsValidUtf8(text)) text = platform::CodePageToUtf8Lossy(platform::kUtf8CodePage, text);
    return text;
}

namespace {

// TinyXML's name characters (any byte from 0x7F up counts as a letter).
bool IsXmlNameStart(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x7F || std::isalpha(u) || c == '_';
}
bool IsXmlNameChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return IsXmlNameStart(c) || std::isdigit(u) || c == '-' || c == '.' || c == ':';
}

bool StartsNoCase(std::string_view t, size_t at, std::string_view word) {
    if (t.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (Lower(t[at + k]) != word[k]) return false;
    }
    return true;
}

// TinyXML's white space in UTF-8 mode: blanks, and the characters U+FEFF,
// U+FFFE and U+FFFF. The position past them.
size_t SkipXmlSpace(std::string_view t, size_t i) {
    while (i < t.size()) {
        const std::string_view three = t.substr(i, 3);
        if (three == "\xEF\xBB\xBF" || three == "\xEF\xBF\xBE" || three == "\xEF\xBF\xBF") {
            i += 3;
        } else if (IsSpace(t[i])) {
            ++i;
        } else {
            break;
        }
    }
    return i;
}

}  // namespace

size_t XmlNestingDepth(std::string_view text) {
    // TinyXML reads the text as a C string: it ends at the first NUL.
    const std::string_view t = text.substr(0, text.find('\0'));
    // Follows TinyXML's reading of the text: the constructs it reads over
    // without recursing (comments, CDATA sections, declarations, unknown
    // tags, quoted attribute values) are passed over exactly as far as it
    // passes over them, so that no '<' it takes as an element is missed.
    // Where TinyXML would stop with an error, the scan stops too.
    size_t depth = 0, deepest = 0;
    size_t i = 0;
    const size_t n = t.size();
    // Past the next `end`; false when there is none (TinyXML fails there).
    auto skipPast = [&](std::string_view end) {
        const size_t at = t.find(end, i);
        if (at == std::string_view::npos) return false;
        i = at + end.size();
        return true;
    };
    while (i < n) {
        const size_t lt = t.find('<', i);
        if (lt == std::string_view::npos) break;
        i = lt + 1;
        const char next = i < n ? t[i] : '\0';
        if (next == '/') {
            if (depth > 0) --depth;
            if (!skipPast(">")) break;
        } else if (StartsNoCase(t, lt, "<?xml")) {
            // Declaration: its version, encoding and standalone values are
            // read as attribute values, anything else up to a blank or '>'.
            i = lt + 5;
            bool closed = false, failed = false;
            while (i < n && !closed && !failed) {
                if (t[i] == '>') {
                    ++i;
                    closed = true;
                    break;
                }
                i = SkipXmlSpace(t, i);
                if (StartsNoCase(t, i, "version") || StartsNoCase(t, i, "encoding") ||
                    StartsNoCase(t, i, "standalone")) {
                    while (i < n && IsXmlNameChar(t[i])) ++i;
                    i = SkipXmlSpace(t, i);
                    if (i >= n || t[i] != '=') {
                        failed = true;
                        break;
                    }
                    i = SkipXmlSpace(t, i + 1);
                    if (i < n && (t[i] == '"' || t[i] == '\'')) {
                        const size_t close = t.find(t[i], i + 1);
                        if (close == std::string_view::npos) failed = true;
                        else i = close + 1;
                    } else {
                        while (i < n && !IsSpace(t[i]) && t[i] != '/' && t[i] != '>') {
                            if (t[i] == '"' || t[i] == '\'') failed = true;
                            ++i;
                        }
                    }
                } else {
                    while (i < n && t[i] != '>' && !IsSpace(t[i])) ++i;
                }
            }
            if (!closed) break;
        } else if (t.compare(lt, 4, "<!--") == 0) {
            i = lt + 4;
            if (!skipPast("-->")) break;
        } else if (t.compare(lt, 9, "<![CDATA[") == 0) {
            i = lt + 9;
            if (!skipPast("]]>")) break;
        } else if (IsXmlNameStart(next)) {
            // An element: quoted attribute values may hold '>' and "/>".
            bool selfClosed = false;
            while (i < n && t[i] != '>') {
                if (t[i] == '"' || t[i] == '\'') {
                    const size_t close = t.find(t[i], i + 1);
                    i = close == std::string_view::npos ? n : close + 1;
                    selfClosed = false;
                    continue;
                }
                selfClosed = t[i] == '/';
                ++i;
            }
            if (i >= n) {
                deepest = std::max(deepest, depth + 1);
                break;
            }
            ++i;
            // An empty element still takes a level of the parser's stack.
            deepest = std::max(deepest, depth + 1);
            if (!selfClosed) ++depth;
        } else {
            // "<!...", "<?...", '<' before anything else: an unknown tag,
            // read up to the first '>'.
            if (!skipPast(">")) break;
        }
    }
    return deepest;
}

size_t XmlTreeDepth(const TiXmlNode& root) {
    size_t deepest = 0;
    std::vector<std::pair<const TiXmlNode*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
            deepest = std::max(deepest, depth + 1);
            pending.emplace_back(e, depth + 1);
        }
    }
    return deepest;
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    struct Freer {
        void operator()(char* p) const { std::free(p); }
    };
    const std::unique_ptr<char, Freer> file(::realpath(path.c_str(), nullptr));
    const std::unique_ptr<char, Freer> root(::realpath(folder.c_str(), nullptr));
    if (!file || !root) return false;
    const std::string_view f(file.get()), r(root.get());
    return f.size() > r.size() && f.compare(0, r.size(), r) == 0 &&
           (r.back() == '/' || f[r.size()] == '/');
}

bool ParseXmlDocument(std::string_view bytes, TiXmlDocument& doc) {
    const std::string text = DecodeXmlText(bytes);
    // TinyXML's parser recurses once per level and would overflow the stack.
    if (XmlNestingDepth(text) > kMaxXmlDepth) return false;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !doc.Error();
}

}  // namespace io

// ---------------------------------------------------------------------------
// Reading the document

namespace {

constexpr int kFail = 1;  // thrown by every step that refuses the document

const TiXmlElement* Child(const TiXmlNode* parent, const char* name) {
    return parent ? parent->FirstChildElement(name) : nullptr;
}

// Element text and attributes: TinyXML gives null for an empty element and
// a missing attribute.
std::string_view Text(const TiXmlElement* e) {
    const char* s = e ? e->GetText() : nullptr;
    return s ? std::string_view(s) : std::string_view();
}

std::string_view Attr(const TiXmlElement* e, const char* name) {
    const char* s = e ? e->Attribute(name) : nullptr;
    return s ? std::string_view(s) : std::string_view();
}

bool IntAttr(const TiXmlElement* e, const char* name, int& out) {
    return e && e->QueryIntAttribute(name, &out) == TIXML_SUCCESS;
}

// The first child of that name whose attribute equals `value` exactly.
const TiXmlElement* FindChildByAttribute(const TiXmlNode* parent, const char* name,
                                         const char* attribute, std::string_view value) {
    if (!parent) return nullptr;
    for (const TiXmlElement* e = parent->FirstChildElement(name); e;
         e = e->NextSiblingElement(name)) {
        const char* a = e->Attribute(attribute);
        if (a && value == a) return e;
    }
    return nullptr;
}

// The first child of that name whose "id" is the reference without its first
// character ("#name").
const TiXmlElement* FindChildById(const TiXmlNode* parent, const char* name,
                                  std::string_view reference) {
    if (reference.empty()) return nullptr;
    return FindChildByAttribute(parent, name, "id", reference.substr(1));
}

// Calls f(piece) for every blank-separated piece of a number list, up to
// `max` pieces.
template <typename F>
void ForEachNumber(std::string_view text, uint64_t max, F&& f) {
    size_t i = 0;
    uint64_t count = 0;
    while (i < text.size() && count < max) {
        while (i < text.size() && io::IsSpace(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !io::IsSpace(text[i])) ++i;
        if (i > start) {
            f(text.substr(start, i - start));
            ++count;
        }
    }
}

std::vector<int> ReadInts(std::string_view text, uint64_t max) {
    std::vector<int> out;
    out.reserve(std::min<uint64_t>(max, text.size() / 2 + 1));
    ForEachNumber(text, max, [&](std::string_view s) { out.push_back(io::ParseInt(s)); });
    return out;
}

// Numbers rounded to floats, as the format's values are held.
std::vector<float> ReadFloats(std::string_view text, uint64_t max = UINT64_MAX) {
    std::vector<float> out;
    out.reserve(std::min<uint64_t>(max, text.size() / 2 + 1));
    ForEachNumber(text, max,
                  [&](std::string_view s) { out.push_back(static_cast<float>(io::ParseDouble(s))); });
    return out;
}

// Up to four numbers into a colour; the ones missing keep their values.
void ReadColour(const TiXmlElement* parent, float colour[4]) {
    const TiXmlElement* c = Child(parent, "color");
    if (!c) return;
    const std::vector<float> v = ReadFloats(Text(c), 4);
    for (size_t i = 0; i < v.size(); ++i) colour[i] = v[i];
}

Matrix4f Identity() {
    Matrix4f m;
    m.SetZero();
    m.SetIdentity();
    return m;
}

Matrix4f Product(const Matrix4f& a, const Matrix4f& b) {
    Matrix4f r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
            r.m[4 * i + j] = s;
        }
    }
    return r;
}

struct DaeNode {
    std::string id;
    std::vector<std::string> geometryNames;
    std::string firstGeometryUrl;
    std::string instanceNodeUrl;
    Matrix4f matrix = Identity();
    bool hasMatrix = false;
    std::vector<uint32_t> children;
    int64_t parent = -1;
};

// Of the three rotations of a triangle's corners, the smallest: two
// triangles are one another's rotations exactly when these are equal.
std::array<int, 3> SmallestRotation(int a, int b, int c) {
    return std::min({std::array<int, 3>{a, b, c}, std::array<int, 3>{b, c, a},
                     std::array<int, 3>{c, a, b}});
}

// A set of triangles, each held as its smallest rotation: open addressing
// over one array, so that a model of a million triangles costs no allocation
// per triangle.
class TriangleSet {
  public:
    // Room for n triangles without growing.
    void Reserve(size_t n) {
        size_t size = 64;
        while (size < 2 * n) size *= 2;
        if (size > slots_.size()) Rehash(size);
    }
    bool Contains(const std::array<int, 3>& t) const {
        if (count_ == 0) return false;
        for (size_t i = Slot(t);; i = (i + 1) & mask_) {
            if (!used_[i]) return false;
            if (slots_[i] == t) return true;
        }
    }
    void Insert(const std::array<int, 3>& t) {
        if (2 * (count_ + 1) > slots_.size()) Rehash(std::max<size_t>(64, 2 * slots_.size()));
        for (size_t i = Slot(t);; i = (i + 1) & mask_) {
            if (!used_[i]) {
                used_[i] = 1;
                slots_[i] = t;
                ++count_;
                return;
            }
            if (slots_[i] == t) return;
        }
    }

  private:
    size_t Slot(const std::array<int, 3>& t) const {
        uint64_t h = static_cast<uint32_t>(t[0]);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(t[1]);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(t[2]);
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & mask_;
    }
    void Rehash(size_t size) {
        std::vector<std::array<int, 3>> old;
        std::vector<uint8_t> oldUsed;
        old.swap(slots_);
        oldUsed.swap(used_);
        slots_.assign(size, {});
        used_.assign(size, 0);
        mask_ = size - 1;
        count_ = 0;
        for (size_t i = 0; i < old.size(); ++i) {
            if (oldUsed[i]) Insert(old[i]);
        }
    }

    std::vector<std::array<int, 3>> slots_;
    std::vector<uint8_t> used_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace

struct LoaderDAE::State {
    std::string path;
    std::string confinement;  // files are opened only below it, when set
    Model3D* model = nullptr;
    bool literal = false;
    uint64_t maxWork = 0;

    std::vector<DaeNode> nodes;  // every node record; children by position
    std::vector<uint32_t> libraryNodes;
    std::vector<uint32_t> sceneNodes;
    std::unordered_map<std::string, uint32_t> libraryById;  // first of each id
    std::vector<std::unique_ptr<ModelObject>> geometries;   // templates, no owner
    // A geometry that instances may name: its slot in `geometries`, its
    // vertices and corners, and the instances of it still to be placed.
    struct GeometryRecord {
        size_t slot = 0;
        uint64_t records = 0;
        uint64_t instances = 0;
    };
    std::unordered_map<std::string, GeometryRecord> geometryById;  // first of each id
    std::unordered_map<std::string, int> materialByName;  // first of each name

    // One geometry being read. The object's vertex list is, as the format
    // reads it, one copy of the positions per primitive element; indices
    // count from its start. Only the first copy is made at once; a vertex of
    // a later copy is made when an index names it.
    struct Geometry {
        ModelObject* obj = nullptr;
        const TiXmlElement* mesh = nullptr;
        struct Copy {
            uint64_t first = 0;  // virtual index of its first vertex
            uint64_t length = 0;
            bool made = false;   // its vertices are obj->vertices[first ...]
            const std::vector<float>* positions = nullptr;
        };
        std::vector<Copy> copies;
        uint64_t virtualCount = 0;
        std::unordered_map<std::string, std::vector<float>> positionsBySource;
        std::unordered_map<uint64_t, ModelVertex*> lateVertices;
        // The triangles made so far, each as its smallest rotation.
        TriangleSet triangles;
    };

    int MaterialIndex(std::string_view name) {
        const std::string key(name);
        auto it = materialByName.find(key);
        if (it != materialByName.end()) return it->second;
        auto m = std::make_unique<Material>();
        m->name = key;
        const int index = static_cast<int>(model->materials.size());
        m->listIndex = index;
        model->materials.push_back(std::move(m));
        materialByName.emplace(key, index);
        return index;
    }

    void CheckAuthoringTool(const TiXmlElement* root) {
        const std::string_view tool =
            Text(Child(Child(Child(root, "asset"), "contributor"), "authoring_tool"));
        if (tool.substr(0, 19) != "Google SketchUp 7.1") return;
        platform::messages().Show(
            "This file is generated by Google SketchUp 7.1.\n"
            "We are sorry current version of Folderon Zaderero cannot import this file correctly\n"
            "Please consider about downgrading Google SketchUp to 7.0 or 6.\n"
            "You can get older version from :\n"
            "https://www.sketchup.com/download/all");
    }

    void ReadMaterials(const TiXmlElement* root) {
        std::unordered_map<std::string, std::string> images;  // image id -> existing file
        for (const TiXmlElement* img = Child(Child(root, "library_images"), "image"); img;
             img = img->NextSiblingElement("image")) {
            const TiXmlElement* init = Child(img, "init_from");
            std::string file = init ? io::FindNamedFile(path, Text(init), io::ModelText()) : "";
            if (!file.empty() && !confinement.empty() && !io::IsInsideFolder(file, confinement))
                file.clear();
            images.emplace(std::string(Attr(img, "id")), std::move(file));
        }
        const TiXmlElement* library = Child(root, "library_materials");
        if (!library) return;
        std::unordered_map<std::string, Material*> byEffect;
        for (const TiXmlElement* e = library->FirstChildElement("material"); e;
             e = e->NextSiblingElement("material")) {
            auto m = std::make_unique<Material>();
            m->name = std::string(Attr(e, "name"));
            m->listIndex = static_cast<int>(model->materials.size());
            materialByName.emplace(m->name, m->listIndex);
            if (const TiXmlElement* inst = Child(e, "instance_effect"))
                byEffect[std::string(Attr(inst, "url"))] = m.get();
            model->materials.push_back(std::move(m));
        }
        for (const TiXmlElement* effect = Child(Child(root, "library_effects"), "effect"); effect;
             effect = effect->NextSiblingElement("effect")) {
            // Keyed by the effect's name; one without a name by its id.
            std::string_view name = Attr(effect, "name");
            if (!effect->Attribute("name")) name = Attr(effect, "id");
            auto it = byEffect.find("#" + std::string(name));
            if (it == byEffect.end()) continue;
            Material* m = it->second;
            const TiXmlElement* technique = Child(Child(effect, "profile_COMMON"), "technique");
            const TiXmlElement* shading = Child(technique, "phong");
            if (!shading) shading = Child(technique, "lambert");
            if (!shading) continue;
            ReadColour(Child(shading, "emission"), m->emission);
            ReadColour(Child(shading, "ambient"), m->ambient);
            const TiXmlElement* diffuse = Child(shading, "diffuse");
            ReadColour(diffuse, m->diffuse);
            for (int i = 0; i < 3; ++i) m->displayColor[i] = m->diffuse[i];
            if (Child(diffuse, "texture")) {
                auto image = images.find(m->name + "-image");
                if (image != images.end() && !image->second.empty())
                    m->LoadTextureFile(image->second, true);
            }
            if (const TiXmlElement* f = Child(Child(shading, "shininess"), "float")) {
                const std::vector<float> v = ReadFloats(Text(f), 1);
                if (!v.empty()) m->shininess = v[0];
            }
        }
    }

    // The float_array of the mesh's source named by the reference; null when
    // any step is missing.
    static const TiXmlElement* FloatArray(const TiXmlElement* mesh, std::string_view reference) {
        const TiXmlElement* array = Child(FindChildById(mesh, "source", reference), "float_array");
        int count;
        return IntAttr(array, "count", count) ? array : nullptr;
    }

    bool ReadVertices(Geometry& g, std::string_view reference) {
        const TiXmlElement* vertices = FindChildById(g.mesh, "vertices", reference);
        const TiXmlElement* input = FindChildByAttribute(vertices, "input", "semantic", "POSITION");
        const TiXmlElement* array = input ? FloatArray(g.mesh, Attr(input, "source")) : nullptr;
        if (!array) return false;
        const std::string key(reference);
        auto it = g.positionsBySource.find(key);
        if (it == g.positionsBySource.end())
            it = g.positionsBySource.emplace(key, ReadFloats(Text(array))).first;
        const std::vector<float>& pos = it->second;
        Geometry::Copy copy;
        copy.first = g.virtualCount;
        copy.length = pos.size() / 3;
        copy.positions = &pos;
        copy.made = g.copies.empty() || literal;
        if (copy.made) {
            for (uint64_t i = 0; i < copy.length; ++i) {
                ModelVertex* v = g.obj->AddVertex(pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]);
                v->index = static_cast<uint32_t>(copy.first + i);
            }
        }
        g.copies.push_back(copy);
        g.virtualCount += copy.length;
        return true;
    }

    // The vertex that an index names; null outside the list.
    ModelVertex* VertexAt(Geometry& g, int64_t index) {
        if (index < 0 || static_cast<uint64_t>(index) >= g.virtualCount) return nullptr;
        const uint64_t v = static_cast<uint64_t>(index);
        auto c = std::upper_bound(g.copies.begin(), g.copies.end(), v,
                                  [](uint64_t x, const Geometry::Copy& k) { return x < k.first; });
        const Geometry::Copy& copy = *(c - 1);
        if (copy.made) return g.obj->vertices[v].get();
        auto it = g.lateVertices.find(v);
        if (it != g.lateVertices.end()) return it->second;
        const uint64_t i = v - copy.first;
        const std::vector<float>& pos = *copy.positions;
        ModelVertex* vert = g.obj->AddVertex(pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]);
        vert->index = static_cast<uint32_t>(v);
        g.lateVertices.emplace(v, vert);
        return vert;
    }

    bool ReadTexturePairs(const Geometry& g, std::string_view reference,
                          std::vector<std::pair<double, double>>& out) {
        const TiXmlElement* array = FloatArray(g.mesh, reference);
        if (!array) return false;
        const std::vector<float> v = ReadFloats(Text(array));
        out.reserve(v.size() / 2);
        for (size_t i = 0; i + 1 < v.size(); i += 2)
            out.emplace_back(v[i], static_cast<double>(1.0f - v[i + 1]));
        return true;
    }

    // Steps the triangles and polylist readers share: material, VERTEX
    // input, positions, texture pairs and the stride. False when the element
    // is to be skipped.
    struct Primitive {
        int material = -1;
        int count = 0;
        int64_t vertexOffset = 0;
        int64_t textureOffset = -1;
        int64_t stride = 0;
        std::vector<std::pair<double, double>> uv;
    };

    bool ReadPrimitive(Geometry& g, const TiXmlElement* e, Primitive& p) {
        if (e->Attribute("material")) p.material = MaterialIndex(Attr(e, "material"));
        const TiXmlElement* vertexInput = FindChildByAttribute(e, "input", "semantic", "VERTEX");
        if (!IntAttr(e, "count", p.count) || !vertexInput) return false;
        ReadVertices(g, Attr(vertexInput, "source"));
        int offset = 0;
        IntAttr(vertexInput, "offset", offset);
        p.vertexOffset = offset;
        if (const TiXmlElement* tex = FindChildByAttribute(e, "input", "semantic", "TEXCOORD")) {
            ReadTexturePairs(g, Attr(tex, "source"), p.uv);
            offset = 0;
            IntAttr(tex, "offset", offset);
            p.textureOffset = offset;
        }
        for (const TiXmlElement* in = e->FirstChildElement("input"); in;
             in = in->NextSiblingElement("input"))
            ++p.stride;
        return true;
    }

    static uint64_t Saturated(uint64_t a, uint64_t b) {
        return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
    }

    // The value at `pos` of the list; false outside it.
    static bool ValueAt(const std::vector<int>& values, int64_t pos, int64_t& out) {
        if (pos < 0 || static_cast<uint64_t>(pos) >= values.size()) return false;
        out = values[static_cast<size_t>(pos)];
        return true;
    }

    static void SetTexture(ModelHalfEdge* corner, const Primitive& p, int64_t texture) {
        if (texture >= 0 && static_cast<uint64_t>(texture) < p.uv.size()) {
            corner->u = p.uv[static_cast<size_t>(texture)].first;
            corner->v = p.uv[static_cast<size_t>(texture)].second;
        }
    }

    // True when an earlier face of the object is this triangle wound the
    // other way.
    bool ReversedExists(Geometry& g, const std::array<int64_t, 3>& t) {
        if (!literal) {
            for (int64_t x : t) {
                if (x < INT32_MIN || x > INT32_MAX) return false;
            }
            return g.triangles.Contains(SmallestRotation(
                static_cast<int>(t[2]), static_cast<int>(t[1]), static_cast<int>(t[0])));
        }
        for (const auto& f : g.obj->faces) {
            if (f->corners.size() < 3) continue;
            int64_t x[3];
            for (int c = 0; c < 3; ++c) x[c] = f->corners[c]->vertex->index;
            for (int s = 0; s < 3; ++s) {
                if (x[s] == t[2] && x[(s + 1) % 3] == t[1] && x[(s + 2) % 3] == t[0]) return true;
            }
        }
        return false;
    }

    void ReadTriangles(Geometry& g, const TiXmlElement* e) {
        if (Attr(e, "material") == "BackColor") return;
        Primitive p;
        if (!ReadPrimitive(g, e, p)) return;
        const TiXmlElement* list = Child(e, "p");
        if (!list || p.count <= 0) return;
        const uint64_t want = Saturated(Saturated(static_cast<uint64_t>(p.count), 3),
                                        static_cast<uint64_t>(p.stride));
        const std::vector<int> values = ReadInts(Text(list), want);
        if (!literal && p.stride > 0)
            g.triangles.Reserve(
                std::min<uint64_t>(static_cast<uint64_t>(p.count),
                                   values.size() / (3 * static_cast<uint64_t>(p.stride))));
        for (int64_t t = 0; t < p.count; ++t) {
            std::array<int64_t, 3> vi{}, ti{-1, -1, -1};
            bool complete = true;
            for (int c = 0; c < 3 && complete; ++c) {
                const int64_t base = (3 * t + c) * p.stride;
                complete = ValueAt(values, base + p.vertexOffset, vi[c]) &&
                           (p.textureOffset < 0 || ValueAt(values, base + p.textureOffset, ti[c]));
            }
            // The list ends early: the triangle is not made.
            if (!complete) {
                if (static_cast<uint64_t>((3 * t + 3) * p.stride) > values.size()) break;
                continue;
            }
            if (ReversedExists(g, vi)) continue;
            ModelFace* face = g.obj->AddFace();
            face->material = p.material;
            face->corners.reserve(3);
            for (int c = 0; c < 3; ++c) {
                ModelVertex* v = VertexAt(g, vi[c]);
                if (!v) continue;
                SetTexture(face->AddCorner(v), p, ti[c]);
            }
            if (face->corners.size() == 3 && !literal) {
                const int a = static_cast<int>(vi[0]), b = static_cast<int>(vi[1]),
                          c = static_cast<int>(vi[2]);
                g.triangles.Insert(SmallestRotation(a, b, c));
            }
        }
    }

    void ReadPolylist(Geometry& g, const TiXmlElement* e) {
        Primitive p;
        if (!ReadPrimitive(g, e, p)) return;
        const TiXmlElement* vcount = Child(e, "vcount");
        if (!vcount || p.count <= 0) return;
        const std::vector<int> sizes = ReadInts(Text(vcount), static_cast<uint64_t>(p.count));
        std::vector<ModelFace*> faces;
        faces.reserve(sizes.size());
        uint64_t corners = 0;
        for (int n : sizes) {
            ModelFace* face = g.obj->AddFace();
            face->material = p.material;
            // Reserved up to a size any real polygon has (the count may lie).
            face->corners.reserve(static_cast<size_t>(std::clamp(n, 0, 64)));
            faces.push_back(face);
            corners += static_cast<uint64_t>(std::max(n, 0));
        }
        const TiXmlElement* list = Child(e, "p");
        if (!list) return;
        const std::vector<int> values =
            ReadInts(Text(list), Saturated(corners, static_cast<uint64_t>(p.stride)));
        int64_t k = 0;
        for (size_t f = 0; f < faces.size(); ++f) {
            for (int j = 0; j < sizes[f]; ++j, ++k) {
                const int64_t base = k * p.stride;
                if (static_cast<uint64_t>(base) >= values.size()) return;
                int64_t vi, ti = -1;
                if (!ValueAt(values, base + p.vertexOffset, vi)) continue;
                if (p.textureOffset >= 0 && !ValueAt(values, base + p.textureOffset, ti)) ti = -1;
                ModelVertex* v = VertexAt(g, vi);
                if (!v) continue;
                SetTexture(faces[f]->AddCorner(v), p, ti);
            }
        }
    }

    void ReadGeometry(const TiXmlElement* geometry) {
        auto obj = std::make_unique<ModelObject>(nullptr);
        obj->name = std::string(Attr(geometry, "id"));  // already UTF-8
        Geometry g;
        g.obj = obj.get();
        g.mesh = Child(geometry, "mesh");
        const size_t slot = geometries.size();
        geometries.push_back(std::move(obj));
        ReadMesh(g);
        // One without an id can be named by no instance.
        if (!Attr(geometry, "id").empty()) {
            GeometryRecord record;
            record.slot = slot;
            record.records = g.obj->vertices.size();
            for (const auto& f : g.obj->faces) record.records += f->corners.size();
            geometryById.emplace(std::string(Attr(geometry, "id")), record);
        }
    }

    void ReadMesh(Geometry& g) {
        if (!g.mesh) return;
        for (const TiXmlElement* e = g.mesh->FirstChildElement("triangles"); e;
             e = e->NextSiblingElement("triangles"))
            ReadTriangles(g, e);
        for (const TiXmlElement* e = g.mesh->FirstChildElement("polylist"); e;
             e = e->NextSiblingElement("polylist"))
            ReadPolylist(g, e);
        // Vertices of later copies were made as named: put them where the
        // full list would have had them.
        if (!g.lateVertices.empty()) {
            std::stable_sort(g.obj->vertices.begin(), g.obj->vertices.end(),
                             [](const auto& a, const auto& b) { return a->index < b->index; });
        }
    }

    // Reads the node and every node below it.
    void ReadNode(const TiXmlElement* element, uint32_t index) {
        std::vector<std::pair<const TiXmlElement*, uint32_t>> pending{{element, index}};
        while (!pending.empty()) {
            const auto [e, i] = pending.back();
            pending.pop_back();
            DaeNode& node = nodes[i];
            node.id = std::string(Attr(e, "id"));
            for (const TiXmlElement* g = e->FirstChildElement("instance_geometry"); g;
                 g = g->NextSiblingElement("instance_geometry")) {
                const std::string_view url = Attr(g, "url");
                if (node.geometryNames.empty()) node.firstGeometryUrl = std::string(url);
                node.geometryNames.emplace_back(url.empty() ? url : url.substr(1));
            }
            if (const TiXmlElement* m = Child(e, "matrix")) {
#ifndef NDEBUG
                // A trace for the developer, never on standard output.
                std::fprintf(stderr, "found matrix %s\n", node.firstGeometryUrl.c_str());
#endif
                node.hasMatrix = true;
                const std::vector<float> v = ReadFloats(Text(m), 16);
                std::copy(v.begin(), v.end(), node.matrix.m);
            }
            if (const TiXmlElement* inst = Child(e, "instance_node"))
                node.instanceNodeUrl = std::string(Attr(inst, "url"));
            for (const TiXmlElement* c = e->FirstChildElement("node"); c;
                 c = c->NextSiblingElement("node")) {
                const uint32_t child = NewNode(i);
                nodes[i].children.push_back(child);
                pending.emplace_back(c, child);
            }
        }
    }

    uint32_t NewNode(int64_t parent) {
        nodes.emplace_back();
        nodes.back().parent = parent;
        return static_cast<uint32_t>(nodes.size() - 1);
    }

    // Walks the node and the nodes below it, calling place(geometry, matrix)
    // for every geometry they name. Depth first in document order, as a
    // recursive walk would; a library node that is already being
    // instantiated further up is not entered again. Every node visited and
    // every instance named (empty, unknown or not) costs a unit of work, and
    // every vertex and corner placed one more: beyond maxWork the document is
    // refused.
    template <typename Place>
    void WalkNode(uint32_t top, std::vector<uint8_t>& entered, uint64_t& work, Place&& place) {
        struct Step {
            uint32_t node;
            Matrix4f parent;
            bool leave;  // leaves the library node `node`
        };
        std::vector<Step> steps{{top, Identity(), false}};
        while (!steps.empty()) {
            const Step step = steps.back();
            steps.pop_back();
            if (step.leave) {
                entered[step.node] = 0;
                continue;
            }
            if (++work > maxWork) throw kFail;
            const DaeNode& node = nodes[step.node];
            const Matrix4f m = Product(step.parent, node.matrix);
            for (const std::string& name : node.geometryNames) {
                if (++work > maxWork) throw kFail;
                auto it = geometryById.find(name);
                if (it == geometryById.end()) continue;
                work += it->second.records;
                if (work > maxWork) throw kFail;
                place(it->second, m);
            }
            if (!node.children.empty()) {
                for (auto c = node.children.rbegin(); c != node.children.rend(); ++c)
                    steps.push_back({*c, m, false});
            } else if (!node.instanceNodeUrl.empty() && node.instanceNodeUrl[0] == '#') {
                auto it = libraryById.find(node.instanceNodeUrl.substr(1));
                if (it == libraryById.end() || entered[it->second]) continue;
                entered[it->second] = 1;
                steps.push_back({it->second, m, true});
                steps.push_back({it->second, m, false});
            }
        }
    }

    // Adds the geometry, placed by m, to the model: its last instance takes
    // the geometry itself, earlier ones take copies.
    void Place(GeometryRecord& g, const Matrix4f& m) {
        std::unique_ptr<ModelObject> obj;
        if (--g.instances == 0) {
            obj = std::move(geometries[g.slot]);
            obj->model = model;
            // As a copy would be: vertices numbered 0, corners linked in order.
            for (const auto& v : obj->vertices) v->index = 0;
            for (const auto& f : obj->faces) {
                const size_t n = f->corners.size();
                for (size_t i = 0; i < n; ++i) {
                    f->corners[i]->next = f->corners[(i + 1) % n].get();
                    f->corners[i]->prev = f->corners[(i + n - 1) % n].get();
                }
            }
        } else {
            obj = std::make_unique<ModelObject>(model, *geometries[g.slot]);
        }
        for (const auto& v : obj->vertices) {
            const double x = v->pos[0], y = v->pos[1], z = v->pos[2];
            double row[3];
            for (int r = 0; r < 3; ++r) {
                const float* a = m.m + 4 * r;
                row[r] = a[0] * x + a[1] * y + a[2] * z + a[3];
            }
            // Beyond the model bound no paper model goes: the file is refused.
            for (double c : row)
                if (!WithinModelBound(c)) throw kFail;
            // The document's Z axis becomes the model's Y axis.
            v->pos[0] = row[1];
            v->pos[1] = row[2];
            v->pos[2] = row[0];
        }
        model->objects.push_back(std::move(obj));
    }

    void Run(const TiXmlDocument& doc) {
        const TiXmlElement* root = doc.FirstChildElement("COLLADA");
        if (!root) throw kFail;
        // A KML import may read several files into one model.
        for (size_t i = 0; i < model->materials.size(); ++i)
            materialByName.emplace(model->materials[i]->name, static_cast<int>(i));
        CheckAuthoringTool(root);
        ReadMaterials(root);
        const TiXmlElement* geometries = Child(root, "library_geometries");
        if (!geometries) throw kFail;
        for (const TiXmlElement* g = geometries->FirstChildElement("geometry"); g;
             g = g->NextSiblingElement("geometry"))
            ReadGeometry(g);
        for (const TiXmlElement* n = Child(Child(root, "library_nodes"), "node"); n;
             n = n->NextSiblingElement("node")) {
            const uint32_t i = NewNode(-1);
            libraryNodes.push_back(i);
            ReadNode(n, i);
            if (!nodes[i].id.empty()) libraryById.emplace(nodes[i].id, i);
        }
        const TiXmlElement* scene = Child(Child(root, "library_visual_scenes"), "visual_scene");
        if (!Child(scene, "node")) throw kFail;
        for (const TiXmlElement* n = scene->FirstChildElement("node"); n;
             n = n->NextSiblingElement("node")) {
            const uint32_t i = NewNode(-1);
            sceneNodes.push_back(i);
            ReadNode(n, i);
        }
        // A first walk counts the instances of each geometry (and refuses a
        // document beyond the budget before anything is made), so that the
        // last instance can take the geometry rather than a copy.
        std::vector<uint8_t> entered(nodes.size(), 0);
        uint64_t work = 0;
        for (uint32_t i : sceneNodes)
            WalkNode(i, entered, work, [](GeometryRecord& g, const Matrix4f&) { ++g.instances; });
        work = 0;
        for (uint32_t i : sceneNodes)
            WalkNode(i, entered, work,
                     [this](GeometryRecord& g, const Matrix4f& m) { Place(g, m); });
    }
};

int LoadDAE(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderDAE loader(path, doc->model.get());
    return loader.Read();
}

LoaderDAE::LoaderDAE(const std::string& path, Model3D* model) : path_(path), model_(model) {}

LoaderDAE::~LoaderDAE() = default;

int LoaderDAE::Read() {
    if (!model_) return kImportFailed;
    return io::ReadFileWith(path_, [this](std::string_view bytes) { return ReadFromBytes(bytes); });
}

int LoaderDAE::ReadFromBytes(std::string_view bytes) {
    if (!model_) return kImportFailed;
    try {
        TiXmlDocument doc;
        if (!io::ParseXmlDocument(bytes, doc)) return kImportFailed;
        State state;
        state.path = path_;
        state.confinement = confinement_;
        state.model = model_;
        state.literal = literal_;
        const uint64_t size = bytes.size();
        state.maxWork = limits_.maxWork ? limits_.maxWork : 1'000'000 + 32 * size;
        state.Run(doc);
        return kImportOk;
    } catch (int) {
        return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
}

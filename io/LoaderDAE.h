#pragma once
// COLLADA documents (.dae): materials from the effect library (phong or
// lambert colours, shininess, the diffuse texture), mesh geometry from
// "triangles" and "polylist" elements, and the visual scene's node tree,
// whose matrices place every instance of a geometry. Each instance becomes an
// object of its own. The model's axes are the document's (y, z, x).
//
// The XML is parsed with TinyXML after the text has been decoded into UTF-8
// by the document's own encoding. Hostile documents are bounded: element
// nesting is measured before TinyXML's recursive parser sees the text, the
// node tree is walked with explicit stacks, instance cycles are not followed,
// and the work an instantiation may do (nodes visited, instances, vertices
// and corners placed) is bounded by the document's size.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "io/ImportFrame.h"

class Model3D;
class PMdoc;
class TiXmlDocument;
class TiXmlNode;

// Entry: reads the file into doc's model. 0 loaded, 1 failed.
int LoadDAE(const std::string& path, PMdoc* doc);

namespace io {

// XML bytes as UTF-8 text: a UTF-8 byte order mark is dropped; a declared
// encoding other than UTF-8 (Shift_JIS, CP932, windows-125x, ...) is
// converted; a document without a declaration that is not valid UTF-8 is read
// in the ANSI code page, as names in model files are.
std::string DecodeXmlText(std::string_view bytes);

// Deepest element nesting of the text, as TinyXML would nest it (never less).
size_t XmlNestingDepth(std::string_view text);

// Deepest element of a parsed tree: how deep TinyXML's parser went (tests
// and the fuzz target hold XmlNestingDepth to never saying less).
size_t XmlTreeDepth(const TiXmlNode& root);

// Deepest nesting a document may have before TinyXML's recursive parser is
// given it; far beyond any real model file.
constexpr size_t kMaxXmlDepth = 1000;

// Decodes, checks the nesting and parses. False when the document is too
// deep or not well-formed.
bool ParseXmlDocument(std::string_view bytes, TiXmlDocument& doc);

// True when the existing file `path` lies below `folder` once links, "." and
// ".." are resolved in both.
bool IsInsideFolder(const std::string& path, const std::string& folder);

// Reads the whole file and hands its bytes to `read`; 1 when the file
// cannot be read (or memory runs out), else what `read` returns.
template <typename Read>
int ReadFileWith(const std::string& path, Read&& read);

}  // namespace io

class LoaderDAE {
  public:
    // How far a hostile document may make the instantiation grow.
    struct Limits {
        // Units of work instantiating the scene: one per node visited, one per
        // instance (of an empty geometry too) and one per vertex and corner
        // placed in the model.
        uint64_t maxWork = 0;  // 0: 1M + 32 per byte of the document
    };

    LoaderDAE(const std::string& path, Model3D* model);
    virtual ~LoaderDAE();
    LoaderDAE(const LoaderDAE&) = delete;
    LoaderDAE& operator=(const LoaderDAE&) = delete;

    // The whole import: 0 loaded, 1 failed (the file cannot be read or is not
    // a COLLADA document with geometry and a visual scene with a node).
    int Read();
    // The same over the document's bytes in memory (textures are still looked
    // up beside `path`).
    int ReadFromBytes(std::string_view bytes);

    void SetLimits(const Limits& limits) { limits_ = limits; }
    // Reads as the format was first read: every primitive element appends
    // its own copy of the positions, and each triangle is compared with every
    // earlier face for the reversed duplicate. Quadratic; kept so that a test
    // can show the linear reading gives the same model.
    void SetLiteralReading(bool on) { literal_ = on; }
    // Textures the document names are opened only below this folder (an
    // unpacked archive); empty: anywhere.
    void SetConfinement(const std::string& folder) { confinement_ = folder; }

  private:
    struct State;

    std::string path_;
    Model3D* model_;
    Limits limits_;
    bool literal_ = false;
    std::string confinement_;
};

template <typename Read>
int io::ReadFileWith(const std::string& path, Read&& read) {
    io::FileBytes file;
    try {
        if (!file.Load(path)) return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    return read(file.text());
}

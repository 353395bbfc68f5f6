#pragma once
// Metasequoia text documents (.mqo), format versions 1.0 and 1.1: one object
// per "Object" chunk with its vertices (text or binary) and polygons (kept
// whole, corners in the reverse of the file's order, with texture
// coordinates and material numbers), and one material per line of the
// "Material" chunk with its colour and texture. Every other chunk and key is
// read over. Keywords match in any case.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/ImportFrame.h"
#include "io/Tokenizer.h"

class Material;
class Model3D;
class ModelObject;
class PMdoc;

// Entry: reads the file into doc's model. 0 loaded, 1 failed (the file
// cannot be read or is malformed), 2 cancelled.
int LoadMQO(const std::string& path, PMdoc* doc);

class LoaderMQO {
  public:
    // `path` is the model file's path; textures are looked up beside it (or
    // beside the owner document's path when the model has one).
    LoaderMQO(const std::string& path, Model3D* model);
    virtual ~LoaderMQO();
    LoaderMQO(const LoaderMQO&) = delete;
    LoaderMQO& operator=(const LoaderMQO&) = delete;

    // The whole read of the file, with the progress window.
    int Load();
    // The same read over text in memory, without a progress window.
    int LoadFromText(std::string_view text);

  private:
    int Run(std::string_view text);
    bool ReadHeader();
    bool ReadChunks();
    bool ReadMaterials();
    bool ReadObject();
    bool ReadVertices();
    bool ReadBVertex();
    bool ReadFaces();
    void SkipBlock(int n);
    void SkipBytes(int64_t count);
    void UpdateProgress();
    int NextLine();
    // The next line inside a block: its token count, or -1 for the line
    // that closes the block; the end of the file throws code -2.
    int NextBlockLine();
    void LoadTextures();

    std::string path_;
    Model3D* model_;
    ModelObject* current_ = nullptr;
    std::unique_ptr<io::AsciiFileString> in_;
    io::ImportProgress progress_;
    io::ModelText names_;  // decided once for the whole file
    // The materials with a texture, each with its name as written (bytes
    // of the file).
    std::vector<std::pair<Material*, std::string>> textures_;
};

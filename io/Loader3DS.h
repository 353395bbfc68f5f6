#pragma once
// 3D Studio mesh files (.3ds): a tree of chunks, each a 16-bit id and a 32-bit
// length that counts the whole chunk. Every triangle mesh becomes an object
// with its vertices (the file's z axis up), triangles, texture coordinates
// and material groups; every material block becomes a material with its
// ambient colour and the file name of its last map. Lights, cameras and the
// keyframer are passed over.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/ImportFrame.h"

class Material;
class Model3D;
class ModelFace;
class ModelObject;
class PMdoc;

// Entry: 0 loaded, 1 the file cannot be read or is not a sound 3DS file,
// 2 cancelled.
int Load3DS(const std::string& path, PMdoc* doc);

class Loader3DS {
  public:
    // `path` is the model file's path; textures are looked up beside it.
    Loader3DS(const std::string& path, Model3D* model);
    virtual ~Loader3DS();
    Loader3DS(const Loader3DS&) = delete;
    Loader3DS& operator=(const Loader3DS&) = delete;

    // The whole read of the file, with the progress window.
    int Read();
    // The same read over bytes in memory, without a progress window.
    int ReadFromBytes(const uint8_t* data, size_t size);

  private:
    int Run(const uint8_t* data, size_t size);
    int ReadMain();
    // Each reader is entered just after its chunk's id was read, with the
    // end of the chunk that holds it; it consumes the whole chunk.
    void ReadEditor(uint64_t parentEnd);
    void ReadObjectBlock(uint64_t parentEnd);
    void ReadMesh(uint64_t parentEnd);
    void ReadVertexList(uint64_t parentEnd);
    void ReadFaceList(uint64_t parentEnd);
    void ReadFaceMaterialGroup(uint64_t parentEnd);
    void ReadTextureCoords(uint64_t parentEnd);
    void ReadMaterialBlock(uint64_t parentEnd);
    void ReadMaterialName(uint64_t parentEnd);
    void ReadAmbientColor(uint64_t parentEnd);
    void ReadMapBlock(uint64_t parentEnd);
    void ReadMapFileName(uint64_t parentEnd);
    // A chunk passed over by its length.
    void SkipChunk(uint64_t parentEnd);
    // A chunk that a walk does not list.
    void SkipUnlisted(uint64_t parentEnd);

    // The chunk's length (read here): its end, checked against the parent.
    uint64_t ChunkEnd(uint64_t parentEnd);
    // The next sub-chunk id before `end`; false when fewer than two bytes
    // are left.
    bool NextId(uint64_t end, uint16_t& id);
    void EndChunk(uint64_t end);
    // Reads a zero-ended name inside the chunk; false (buffer "Default
    // name") when it is empty. Keeps at most `keep` bytes.
    bool ReadName(uint64_t end, size_t keep);
    void AssignTextureCoords();
    void LoadTextures();
    void UpdateProgress();

    std::string path_;
    Model3D* model_;
    ModelObject* current_ = nullptr;
    uint32_t vertexNumber_ = 1;
    Material* material_ = nullptr;  // the material block being read
    std::string name_;              // the last name read, as bytes
    std::string map_;               // the current material's last map name
    // Faces of the current mesh by their number in the file (null where a
    // face was skipped for an index outside the vertex list).
    std::vector<ModelFace*> meshFaces_;
    io::ByteReader in_;
    io::ImportProgress progress_;
    io::ModelText names_;
    // Each material with a map, with the map's file name as written.
    std::vector<std::pair<Material*, std::string>> textures_;
};

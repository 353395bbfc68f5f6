#pragma once
// LightWave object files (.lwo), the older "LWOB" form and the layered
// "LWO2" form: points, polygons, one material per surface tag with its
// colours, and for LWO2 one object per layer with texture coordinates from
// the UV maps the surfaces name. The "LWLO" form (and any other) is refused.
// The file is big-endian IFF; the reader is built on ImpObject.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/ImportFrame.h"

class Model3D;
class ModelFace;
class ModelObject;
class PMdoc;

// Entry: 0 loaded, 1 the file cannot be read, is refused or is malformed.
int LoadLWO(const std::string& path, PMdoc* doc);

class LoaderLWO : public ImpObject {
  public:
    LoaderLWO(const std::string& path, Model3D* model);
    ~LoaderLWO() override;

    using ImpObject::Read;
    // 0 read, 1 failed; the file is closed on every path out.
    int Read();
    // The same read over bytes in memory.
    int ReadFromBytes(const uint8_t* data, size_t size);

    uint32_t ReadChunkHeader() override;

  private:
    // Entries of a per-polygon UV map: point, polygon, u, 1 - v.
    struct PolygonUV {
        uint32_t point;
        uint32_t polygon;
        double u, v;
    };
    using PointMap = std::map<uint32_t, std::pair<double, double>>;
    using PolygonMap = std::vector<PolygonUV>;
    // One finished layer, waiting for its texture coordinates.
    struct Layer {
        ModelObject* object;
        std::vector<ModelFace*> polygons;  // by polygon number; null where skipped
        std::map<std::string, PointMap> pointMaps;
        std::map<std::string, PolygonMap> polygonMaps;
    };

    int Run();
    int ReadForm();
    bool ReadLWOB();
    bool ReadLWO2();
    // Walks the chunks of the FORM; `lwob` picks the reader of each.
    void Walk(bool lwob);
    void NewObject();
    void ReadPoints(io::ByteReader& in);
    void ReadPolygonsLWOB(io::ByteReader& in);
    void ReadPolygonsLWO2(io::ByteReader& in);
    void ReadTags(io::ByteReader& in);
    void ReadLayer(io::ByteReader& in);
    void ReadPolygonTags(io::ByteReader& in);
    void ReadVMAP(io::ByteReader& in);
    void ReadVMAD(io::ByteReader& in);
    void ReadSurfaceLWOB(io::ByteReader& in);
    void ReadSurfaceLWO2(io::ByteReader& in);
    void FinishLayer();
    void AssignTextureCoords(const Layer& layer);
    // S0: a zero-ended string, padded to an even length.
    static std::string ReadString(io::ByteReader& in);
    static uint32_t ReadVX(io::ByteReader& in);
    bool IsChunk(const char* tag) const;
    // The material of tag `name`, or -1.
    int FindTag(const std::string& name) const;

    std::string path_;
    Model3D* model_;
    char chunkId_[5] = {};
    int64_t remaining_ = 0;
    std::vector<std::string> tags_;
    // Surface name (as read) -> the UV map its texture block names.
    std::map<std::string, std::string> surfaceUVMaps_;
    ModelObject* current_ = nullptr;
    Layer layer_;                    // the layer being read
    std::vector<Layer> finished_;    // layers waiting for their coordinates
    io::ModelText names_;
};

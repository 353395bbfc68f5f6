#pragma once
// The three-dimensional faces of DXF text files (.dxf): "3DFACE" entities
// (triangles and quadrilaterals by their corners) and the "VERTEX" records of
// polyface meshes. One object per layer; a 3DFACE with a colour number gets
// the material "Color%03d" of that number's colour; corners closer than
// 0.0001 become one vertex. Coordinates are taken as they stand.
//
// The file is read as a stream of blank-separated words: group codes and
// values are recognised by their text wherever they stand, sections are not
// told apart (faces in block definitions come in unplaced), and no other
// entity is read.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Model3D;
class ModelObject;
class ModelVertex;
class PMdoc;
namespace io {
class ImportProgress;
}

// Entry: reads the file into doc's model. 0 read (also when nothing was
// found), 1 the file cannot be read, 2 cancelled.
int LoadDXF(const std::string& path, PMdoc* doc);

// Red, green and blue of AutoCAD colour number 1 to 255; false (and black)
// for any other number.
bool DxfColour(int number, double rgb[3]);

// The weld distance: two points closer than this are one vertex.
constexpr double kDxfWeldDistance = 0.0001;

class LoaderDXF {
  public:
    LoaderDXF(const std::string& path, Model3D* model);
    ~LoaderDXF();
    LoaderDXF(const LoaderDXF&) = delete;
    LoaderDXF& operator=(const LoaderDXF&) = delete;

    // The whole read of the file, with the progress window.
    int Read();
    // The same read over text in memory, without a progress window.
    int ReadText(std::string_view text);

    // Tests: the welds compare each point with every vertex of the object in
    // turn instead of looking it up in a grid (same result, quadratic time).
    void SetPlainWeld(bool on) { plainWeld_ = on; }

  private:
    struct State;
    int Run(std::string_view text, io::ImportProgress& progress);
    void ReadFace(State& s);
    void ReadMeshVertex(State& s);
    void BuildObjects(State& s, const double corners[12], int count, int colour);
    ModelVertex* FindOrAddVertex(State& s, ModelObject* obj, double x, double y, double z);

    std::string path_;
    Model3D* model_;
    bool plainWeld_ = false;
};

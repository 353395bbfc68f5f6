#pragma once
// Wavefront OBJ files: vertices, texture coordinates, polygon faces (kept
// whole, never triangulated), objects from "g" and "o", and materials from
// MTL libraries with "usemtl". Coordinates are taken as they stand; the V
// texture coordinate becomes 1 - v. Normals are passed over. A line that
// ends in a backslash (blanks may follow it) continues a face, "v" or "vt"
// statement on the next line; at the end of the file it ends the statement.
// Faces that name a vertex the file lacks, or fewer than three vertices, and
// faces that repeat an earlier face of their object in the same turn, are
// left out, and the read says so with the clean-up's message.
#include <string>
#include <string_view>

class Model3D;
class PMdoc;

// Entry: reads the file into doc's model. 0 loaded, 1 failed, 2 cancelled.
int LoadOBJ(const std::string& path, PMdoc* doc);

class LoaderOBJ {
  public:
    LoaderOBJ(const std::string& path, Model3D* model);
    virtual ~LoaderOBJ();
    LoaderOBJ(const LoaderOBJ&) = delete;
    LoaderOBJ& operator=(const LoaderOBJ&) = delete;

    // The whole read, with the progress window: 0 loaded, 1 failed (the file
    // is missing, empty or unreadable, or ends inside a "v" or "vt"),
    // 2 cancelled.
    int Load();
    // The same read over text already in memory, without a progress window
    // (material libraries and textures are still looked up beside `path`).
    int LoadFromText(std::string_view text);

  private:
    struct Read;
    int Run(std::string_view text, Read& read);

    std::string path_;
    Model3D* model_;
};

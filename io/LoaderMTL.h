#pragma once
// Wavefront material libraries (.mtl): one Material per "newmtl", with its
// colours, shininess and the path of its diffuse texture. Texture images are
// not loaded here; the OBJ importer loads them once the whole model is read.
#include <string>
#include <string_view>

class Model3D;

// Reads the library at `path` into the model's material list (appending).
// 0 read to the end; 1 the file cannot be read, or it ends where the value
// of an "Ns" statement should be. Materials read before a failure stay.
int LoadMaterialLibrary(const std::string& path, Model3D* model);

class LoaderMATLIB {
  public:
    LoaderMATLIB(const std::string& path, Model3D* model);
    virtual ~LoaderMATLIB();
    LoaderMATLIB(const LoaderMATLIB&) = delete;
    LoaderMATLIB& operator=(const LoaderMATLIB&) = delete;

    int Parse();
    // The statements of a library already in memory; relative texture names
    // are resolved against the folder of the path given at construction.
    int ParseText(std::string_view text);

  private:
    std::string path_;
    Model3D* model_;
};

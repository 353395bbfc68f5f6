#pragma once
// Stereolithography (STL) files in binary or ASCII form. One object holds one
// triangle per facet, each with three vertices of its own; normals, colours
// and attributes are not read. The post-load passes make the faces meet.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class Model3D;
class ModelObject;
class PMdoc;
namespace io {
class ImportProgress;
}

// The form the user picks before the read (the values of the format dialog).
enum StlFormat : int { kStlBinary = 0, kStlAscii = 1, kStlAutomatic = 2 };

// Asks which form to read: false when the question was closed without OK,
// else `format` holds the choice. It starts at kStlAutomatic.
using StlFormatChooser = std::function<bool(int& format)>;

// The shell installs its format dialog here; without one every read takes
// automatic detection, as the dialog does when OK is pressed at once.
void SetStlFormatChooser(StlFormatChooser chooser);

// Entry: asks for the form, then reads with the reader it names. 1 when the
// question was closed without OK, else the reader's status.
int LoadSTL(const std::string& path, PMdoc* doc);
int LoadSTL(const std::string& path, PMdoc* doc, const StlFormatChooser& chooser);

// -1 when the file cannot be opened; 1 when any byte of it is below 9 (a
// control character other than tab, LF, VT, FF or CR); else 0.
int IsBinarySTL(const std::string& path);
bool LooksBinarySTL(const uint8_t* data, size_t size);

// 0 read to the end; 1 the file is missing, empty or unreadable, ends inside
// a facet (or promises more facets than it holds), or the user cancelled.
int LoadSTLBinary(const std::string& path, PMdoc* doc);
// 0 read to the end; 1 the file is missing, empty or unreadable, or ends
// inside a vertex triple; 2 the user cancelled.
int LoadSTLAscii(const std::string& path, PMdoc* doc);

class LoaderSTLBin {
  public:
    LoaderSTLBin(const std::string& path, Model3D* model);
    virtual ~LoaderSTLBin();
    LoaderSTLBin(const LoaderSTLBin&) = delete;
    LoaderSTLBin& operator=(const LoaderSTLBin&) = delete;

    int Load();
    // The read of the facets over bytes in memory, into a new object, without
    // a progress window.
    int LoadFromBytes(const uint8_t* data, size_t size);

  private:
    int ReadFacets(const uint8_t* data, size_t size, ModelObject* obj,
                   io::ImportProgress& progress);

    std::string path_;
    Model3D* model_;
};

class LoaderSTL_ascii {
  public:
    LoaderSTL_ascii(const std::string& path, Model3D* model);
    virtual ~LoaderSTL_ascii();
    LoaderSTL_ascii(const LoaderSTL_ascii&) = delete;
    LoaderSTL_ascii& operator=(const LoaderSTL_ascii&) = delete;

    int Load();
    // The read of the words over text in memory, into a new object, without a
    // progress window.
    int LoadFromText(std::string_view text);

  private:
    int ReadWords(std::string_view text, ModelObject* obj, io::ImportProgress& progress);

    std::string path_;
    Model3D* model_;
};

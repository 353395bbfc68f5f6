#pragma once
// The older work-file layout ("version 2"): a text of whitespace-separated
// tokens and a few whole lines, read only. Several values are stored in
// other units than the program uses (centimetres, scales) and are converted
// while reading; the "info" block carries a lock key that must match the
// model.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/ImportFrame.h"

class PMdoc;
class Model3D;
class ModelEdge;
class ModelHalfEdge;
class ModelFace;

// Read under the file-reading progress window. 0 read (an empty text gives
// an empty document); 1 the file cannot be opened, ends inside a record,
// names something that is not there, or its lock key does not match; 3
// cancelled in the progress window.
int LoadWorkFileV2(const std::string& path, PMdoc* doc, int skipSettings);
// The same over a text already in memory (`path` only names it in messages).
int LoadWorkFileV2FromBytes(const std::string& path, std::string_view text, PMdoc* doc,
                            int skipSettings);

class CLoaderWorkInfoV2 {
  public:
    PMdoc* document;
    std::string path;
    double modelExtent[6] = {};  // first corner x, y, z, second corner x, y, z
    Model3D* model;
    uint8_t readSettings;

    CLoaderWorkInfoV2(const std::string& filePath, PMdoc* doc, int skipSettings);
    virtual ~CLoaderWorkInfoV2() = default;
    CLoaderWorkInfoV2(const CLoaderWorkInfoV2&) = delete;
    CLoaderWorkInfoV2& operator=(const CLoaderWorkInfoV2&) = delete;

    // Opens the file and reads it: 0, 1 or 3.
    int Load();
    int LoadFromText(std::string_view text);

    void ReadSolid();
    void ReadPart();
    void ReadMaterial(bool isDefault);
    void ReadText();
    bool ReadInfo();

  private:
    // The token cursor over the text.
    bool NextToken(std::string_view& token);
    std::string_view Token();  // throws at the end of the text
    int Int();
    double Real();
    std::string_view RestOfLine();
    std::string_view Line();  // throws at the end of the text
    void LinkFacesToParts();
    void FinishInfo(int lockLevel, const std::string& key, double mag3d, double mag2d,
                    int reverse, int tani, int yama, int cut, int pageType);
    void BuildOutlines();

    std::string_view text_;
    io::ModelText names_;  // names read in one encoding for the file
    size_t pos_ = 0;
    // Working marks of the reader: a face's stored part index, a corner's
    // mark (its line is not flat), an edge's visited bit.
    std::unordered_map<const ModelFace*, int> facePart_;
    std::unordered_map<const ModelHalfEdge*, uint8_t> cornerMark_;
    std::unordered_map<const ModelEdge*, uint8_t> edgeVisited_;
    std::vector<ModelFace*> facesInOrder_;
    io::ImportProgress progress_;
};

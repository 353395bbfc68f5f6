#pragma once
// Scene files of the 3D package Rokkaku Daioh Super (.6ks, .6kt): a tree of
// groups with their own transforms whose leaves are polygon objects, each
// stored as one half of a left-right symmetric shape. Every object is built
// with its mirrored copy; materials carry their embedded images; the lines
// the file marks become line records for ApplyLineRecords; names come from
// the scene's name table. Edit-prohibited files and unknown versions are
// refused with a message.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/ImportFrame.h"

class Model3D;
class ModelObject;
class PMdoc;

// Entry: 0 loaded, 1 cannot be read or malformed, 2 cancelled, 3 refused
// after message 254 or 255.
int Load6KS(const std::string& path, PMdoc* doc);

class Loader6KS {
  public:
    Loader6KS(const std::string& path, Model3D* model);
    virtual ~Loader6KS();
    Loader6KS(const Loader6KS&) = delete;
    Loader6KS& operator=(const Loader6KS&) = delete;

    // The whole read of the file, with the progress window.
    int Read();
    // The same read over bytes in memory, without a progress window (a
    // refused version still shows its message).
    int ReadFromBytes(const uint8_t* data, size_t size);

  private:
    using Matrix = double[16];
    struct Frame {
        double matrix[16];
        int64_t children;
        int64_t read = 0;
    };

    int Run(const uint8_t* data, size_t size, bool showProgress);
    void ReadScene();
    void ReadBlock(int depth);
    void ReadGroup(int depth);
    void ReadObject(bool discard);
    void ReadObjectExtra();
    void ReadLineRecord(ModelObject* object, ModelObject* copy);
    void ReadMaterials();
    void ReadObjectNames();
    void ReadTransformBlock();
    void ReadMatrix(double* m);
    void SkipRecordList();
    void UpdateProgress();

    int32_t Int();
    // An int that must not be negative (a count or a run length).
    int64_t Count();
    // A count of items of at least `bytesEach` bytes each that must fit.
    int64_t Count(uint64_t bytesEach);
    double Double();
    void Skip(uint64_t n);
    // A run: an int n, then n bytes.
    void SkipRun();
    void SkipRunIfOld();
    bool Old() const { return version_ < -4; }
    void RemoveMirroredCopies();

    std::string path_;
    Model3D* model_;
    double current_[16] = {};
    int version_ = 0;
    int64_t materialBase_ = 0;
    bool readNames_ = false;
    int nameNumber_ = 0;
    std::vector<Frame> frames_;
    io::ByteReader in_;
    io::ImportProgress progress_;
    std::vector<ModelObject*> copies_;  // the mirrored copies in the model
};

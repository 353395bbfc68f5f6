#pragma once
// A model's objects packed into bytes, for the model's undo history: an entry
// taken after every edit and after each open, which as a copy of the records
// would take as much memory again as the model. Each record keeps what a copy
// of it keeps (the copy constructors of the records), as words; a word equal
// to the one the record before had is left out, so that what most records
// share (zero flaps, one normal over a flat region, defaults) takes no room.
// Unpacking gives the same objects a copy gives, with new serials.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Model3D;

class PackedModel {
  public:
    // Packs the model's objects and the turns and flips they carry. Uses the
    // records' copy links as scratch (left cleared).
    explicit PackedModel(Model3D& src);
    PackedModel(const PackedModel&) = delete;
    PackedModel& operator=(const PackedModel&) = delete;
    ~PackedModel();

    // Replaces the model's objects by the packed ones and sets the turns and
    // flips they carry; materials, bounds and corner lists are left alone.
    void UnpackInto(Model3D& dst) const;
    // Bytes the packed objects take.
    size_t bytes() const;

  private:
    struct Chunk;
    std::vector<Chunk> chunks_;
    size_t objects_ = 0;
    bool partners_ = false;
    double orientation_[9] = {};
    double orientationOffset_[3] = {};
    uint8_t facesFlipped_ = 0, uFlipped_ = 0, vFlipped_ = 0;

    friend class PackWriter;
    friend class PackReader;
};

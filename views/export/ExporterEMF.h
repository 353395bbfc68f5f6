#pragma once
// An enhanced metafile of our own behind the line sink: a header, solid pens
// created, selected and deleted, moves and lines, and the end record. The
// reference device is fixed (20 units per millimetre, the same on every
// machine), so the same development always gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "views/output/LineSink.h"

class PMdoc;

class EmfWriter final : public LineSink {
  public:
    // Device units per millimetre of the fixed reference device.
    static constexpr int kUnitsPerMM = 20;

    EmfWriter();
    void SetPen(uint8_t r, uint8_t g, uint8_t b, int width) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

    // The whole file: header (with its description), the records so far, the
    // pen released, the end record.
    std::string Bytes() const;
    // Written beside the path and moved there when whole; false when the file
    // cannot be created or written.
    bool Save(const std::string& path) const;

  private:
    void Record(uint32_t type, std::initializer_list<uint32_t> words);
    void Extend(int x, int y);

    std::vector<uint32_t> records_;  // every record after the header
    uint32_t recordCount_ = 0;
    bool penMade_ = false;
    int penWidth_ = 0;
    bool any_ = false;
    int minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
};

// The development's lines as an EMF (the line drawing of vector printing at
// the fixed reference resolution). 0 written; 1 the file could not be created
// or not written whole.
int ExportEMF(const std::string& path, PMdoc& doc, int lineWidthId);

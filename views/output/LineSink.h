#pragma once
// Where vector lines go: a pen, then moves and lines in whole device units.
// The same drawing code prints through QPainter, writes EMF records and is
// recorded by the tests.
#include <cstdint>
#include <vector>

class QPainter;

class LineSink {
  public:
    virtual ~LineSink() = default;
    // A solid pen of `width` device units in the colour.
    virtual void SetPen(uint8_t r, uint8_t g, uint8_t b, int width) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // A line from the current point, which then moves to (x, y).
    virtual void LineTo(int x, int y) = 0;
};

// Draws on a painter without anti-aliasing, as plain device lines. The
// painter's pen and render hints come back when the sink goes.
class QPainterLineSink final : public LineSink {
  public:
    explicit QPainterLineSink(QPainter& painter);
    ~QPainterLineSink() override;
    QPainterLineSink(const QPainterLineSink&) = delete;
    QPainterLineSink& operator=(const QPainterLineSink&) = delete;

    void SetPen(uint8_t r, uint8_t g, uint8_t b, int width) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;

  private:
    QPainter& painter_;
    int x_ = 0, y_ = 0;
};

// Keeps every call, for tests.
class RecordingLineSink final : public LineSink {
  public:
    enum class Op { kPen, kMove, kLine };
    struct Call {
        Op op;
        int x = 0, y = 0;  // kMove, kLine
        uint8_t r = 0, g = 0, b = 0;
        int width = 0;  // kPen
    };
    std::vector<Call> calls;

    void SetPen(uint8_t r, uint8_t g, uint8_t b, int width) override {
        calls.push_back({Op::kPen, 0, 0, r, g, b, width});
    }
    void MoveTo(int x, int y) override { calls.push_back({Op::kMove, x, y}); }
    void LineTo(int x, int y) override { calls.push_back({Op::kLine, x, y}); }
};

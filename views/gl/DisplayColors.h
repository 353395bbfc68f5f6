#pragma once
// The ten display colours of both views: faces without material, the fold
// and cut line kinds, the 3D background and the edit elements. An entry is a
// 0x00BBGGRR word (red in the low byte), as the settings store it.
#include <cstdint>

class Model3D;

constexpr int kDisplayColorCount = 10;

// Entry indices by use.
enum DisplayColorIndex {
    kColorDefaultFace = 0,
    kColorMountain = 1,
    kColorValley = 2,
    kColorBoundary = 3,
    kColorCutDesignated = 4,
    kColorBackgroundTop = 7,
    kColorBackgroundBottom = 8,
    kColorEditElement = 9,
};

constexpr uint32_t RgbWord(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
           (static_cast<uint32_t>(b) << 16);
}

struct DisplayColor {
    uint8_t r = 0, g = 0, b = 0;
};

struct DisplayColorTable {
    static constexpr uint32_t kDefaults[kDisplayColorCount] = {
        RgbWord(217, 217, 255), RgbWord(0, 0, 255),   RgbWord(0, 255, 255),
        RgbWord(255, 0, 0),     RgbWord(255, 100, 0), RgbWord(217, 217, 0),
        RgbWord(255, 0, 0),     RgbWord(255, 255, 255), RgbWord(220, 220, 200),
        RgbWord(255, 0, 0)};
    uint32_t entries[kDisplayColorCount] = {
        kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4],
        kDefaults[5], kDefaults[6], kDefaults[7], kDefaults[8], kDefaults[9]};
};

// The program-wide table (filled from the settings at start, written back at
// exit). Tests reset it with `displayColorTable() = {}`.
DisplayColorTable& displayColorTable();

// Entry i (0..9; any other index gives black).
DisplayColor GetDisplayColor(int i);
// Stores entry i. Entry 0 is also the current model's default material: its
// ambient, diffuse and display colour take the colour (alpha untouched).
void SetDisplayColor(int i, uint32_t rgbWord);
// The same, with the model given (null: only the table changes).
void SetDisplayColor(int i, uint32_t rgbWord, Model3D* model);
// Every entry back to its default (through SetDisplayColor).
void ResetDisplayColors();

#pragma once
// Text drawn as OpenGL polygons: one display list per character code 0-255,
// each the glyph's filled outline (em size 1, y up) followed by a move by its
// advance, with the glyph metrics kept in one table filled by the last build.
#include <string>

struct GlyphMetrics {
    float blackBoxX = 0, blackBoxY = 0;
    float originX = 0, originY = 0;
    float cellIncX = 0, cellIncY = 0;
};

// The metrics of the last build, by character code.
const GlyphMetrics* OutlineGlyphMetrics();

// Builds the 256 lists in the current context from the font face; returns the
// list base (0 when no lists could be made).
unsigned BuildOutlineFont(const std::string& faceName);
// The text centred on the current origin (codes must be below 256).
void DrawOutlineText(const std::string& text, unsigned listBase);
void DeleteOutlineFont(unsigned listBase);
// Width of the text in the font's units (the sum of the advances).
double OutlineTextWidth(const std::string& text);

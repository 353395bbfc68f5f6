#pragma once
// The program options and display switches the output renderers read, handed
// in by the caller (the shell fills them from its settings). Defaults are the
// options' defaults.
struct RenderSettings {
    bool connectOutlineEdges = true;   // join outline lines into paths (bitmaps)
    bool textureSmooth = true;         // bilinear texture sampling
    bool useMipmapForPrint = true;     // mip levels when textures shrink
    int lineWidthId = 2;               // line width step: (id + 1) x 0.025 mm
    double lineAlpha = 0.5;            // darkness of the lines, 0 to 1
    double virtualFlapHeightMM = 1.0;  // depth of the overflow painting
    // Overflow painting paints each flap in its neighbouring face's colour
    // instead of a band beyond the cut edges.
    bool paintFlapWithNeighbour = false;
    int faceDisplayMode = 0;      // 0 textured faces; faces are filled only then
    bool overflowPaint = false;   // the document's overflow-painting switch
    bool showFoldAngles = false;  // the document's fold-angle display switch
    // Edge numbers and fold angles with the texts; the screen view draws
    // them itself over the bitmap, and may leave them to its line pass.
    bool drawEdgeLabels = true;
};

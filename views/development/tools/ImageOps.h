#pragma once
// The placed pictures of the development: pasting one from a file, its order
// among the pictures drawn above or below the parts, its size, deleting it,
// and reshaping it by one of its eight handles. The pure steps are plain
// functions; the commands (Run...) act on the first selected element through
// a ToolContext and finish with one undo entry, the modified flag and a
// redraw.
#include <functional>
#include <string>

#include "core/base/Geometry.h"
#include "core/figure/DevFigure.h"

struct ToolContext;
class CPaper;
class Material;
class SelectionList;

// A picture's pixels per inch when it is placed.
constexpr double kImagePlacementDpi = 72.0;
// No handle drag makes a side shorter than this (millimetres), so a box never
// turns inside out or divides by zero.
constexpr double kMinImageSideMM = 1.0;

// The paper width less both side margins (millimetres).
double PrintableWidth(const CPaper& paper);
// The size of a picture of `pixelW` x `pixelH` pixels placed at 72 pixels per
// inch, its width at most `printableW`, its height in proportion; centred on
// the window whose corners are `a` and `b` (millimetres).
DevRect PlacedImageBox(int pixelW, int pixelH, double printableW, Point2D a, Point2D b);

// Where a paste reaches beyond the document: each may stay empty.
struct ImagePastePorts {
    // The file the user chose; empty when cancelled.
    std::function<std::string()> chooseFile;
    // Makes the material's texture under the view's drawing context.
    std::function<void(Material&)> createTexture;
    // The view's tools forget their picks.
    std::function<void()> resetPicks;
};
// Pastes a picture file as a new image above the parts, sized by
// PlacedImageBox for the document's paper and centred on the window, with an
// undo entry of its placed state. A picture that cannot be read leaves
// nothing behind (a message says so). Returns the new image, else null.
TKimage* PasteImage(ToolContext& ctx, const ImagePastePorts& ports);

// The order commands of an image.
enum class ImageOrder { ToTop, Up, Down, ToBottom, BelowParts, AboveParts };
// Moves the image within its list (later is drawn over earlier), or from one
// list to the end of the other. False when nothing moved: up on the last,
// down on the first, a move to the list it is in, or an image of neither
// list.
bool MoveImageInOrder(DevFigure& fig, const TKimage* img, ImageOrder how);

// Takes the image out of both lists and its group and frees it; its material
// stays. Groups left empty go, groups left with one element dissolve, the
// selection is emptied (lists told) and the extent recomputed. False when the
// image is in neither list.
bool DeleteImage(DevFigure& fig, SelectionList& sel, const TKimage* img);

// What the properties dialog shows of an image: its picture's pixel size
// (0 without a picture), its placed size, and whether the placed size has the
// picture's proportion.
struct ImageProperties {
    int pixelW = 0;
    int pixelH = 0;
    double w = 0;
    double h = 0;
    bool keepAspect = false;
};
ImageProperties PropertiesOf(const TKimage& img);

// The image box at the press reshaped by the handle (1 bottom-left, 2 left,
// 3 top-left, 4 bottom, 5 top, 6 bottom-right, 7 right, 8 top-right; y grows
// downwards) dragged to `p` (millimetres). The dragged sides follow the
// pointer, no side shorter than kMinImageSideMM. A corner keeps the box's
// proportion at the press, a side keeps it only with `shift`.
DevRect ReshapeImageBox(const DevRect& atPress, int handle, Point2D p, bool shift);

// The first selected element when it is an image of a development, else null.
TKimage* SelectedImage(ToolContext& ctx);
// The commands on the first selected image; each does nothing without one.
// Up on the last and down on the first only redraw.
void RunImageOrder(ToolContext& ctx, ImageOrder how);
void RunImageDelete(ToolContext& ctx);
// The placed size the properties dialog returned; the position stays. The
// dialog checks nothing: a size below kMinImageSideMM (zero, negative, not a
// number) becomes that minimum, as a handle drag does, so that the image never
// vanishes or turns inside out.
void RunImageResize(ToolContext& ctx, double w, double h);

#include "views/development/tools/ImageOps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/base/Globals.h"
#include "core/base/Paper.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/figure/Selection.h"
#include "core/model/Material.h"
#include "platform/Messages.h"
#include "platform/Strings.h"
#include "views/development/tools/ToolContext.h"

namespace {

using ImageList = std::vector<std::unique_ptr<TKimage>>;

// String table: the file is missing / a picture of that kind cannot be read.
constexpr int kStrFileMissing = 176;
constexpr int kStrCannotRead = 174;

// The list that holds the image and its place in it; null when neither does.
ImageList* ListOf(DevFigure& fig, const TKimage* img, size_t& at) {
    for (ImageList* list : {&fig.imagesAbove, &fig.imagesBelow}) {
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].get() == img) {
                at = i;
                return list;
            }
    }
    return nullptr;
}

void FinishImageEdit(ToolContext& ctx) {
    ctx.doc->PushUndoDevelopment(0);
    ctx.Modified();
    ctx.Redraw(ViewRedraw::Figure);
}

bool IsCorner(int handle) {
    return handle == 1 || handle == 3 || handle == 6 || handle == 8;
}

}  // namespace

double PrintableWidth(const CPaper& paper) {
    return paper.GetWidth() - 2.0 * paper.dPageMarginSide;
}

DevRect PlacedImageBox(int pixelW, int pixelH, double printableW, Point2D a, Point2D b) {
    DevRect r;
    if (pixelW <= 0 || pixelH <= 0) return r;
    r.w = pixelW / kImagePlacementDpi * 25.4;
    if (r.w >= printableW) r.w = printableW;
    r.h = r.w * pixelH / pixelW;
    r.x = (a.x + b.x) / 2 - r.w / 2;
    r.y = (a.y + b.y) / 2 - r.h / 2;
    return r;
}

TKimage* PasteImage(ToolContext& ctx, const ImagePastePorts& ports) {
    if (!ctx.doc || !ctx.doc->development || !ctx.view) return nullptr;
    PMdoc& doc = *ctx.doc;
    DevFigure& fig = *doc.development;
    // Nothing stays picked or selected while the dialog is open.
    if (!ctx.selection().empty()) {
        ClearSelection(ctx.selection(), true);
        ctx.UpdateAll(kHintRedraw);
        ctx.Redraw(ViewRedraw::Figure);
    }
    if (ports.resetPicks) ports.resetPicks();
    ClearPartFaceMarks(fig);
    const std::string path = ports.chooseFile ? ports.chooseFile() : std::string();
    if (path.empty()) return nullptr;

    // The picture is read before anything is added, so that a file that
    // cannot be read leaves the document as it was.
    auto material = std::make_unique<Material>();
    const Material::TextureLoad load = material->LoadTextureFile(path, true);
    const TextureImage* pic = material->sourceImage;
    if (load != Material::TextureLoad::kRead || !pic || pic->width <= 0 || pic->height <= 0) {
        // The reader has told why it refused (unreadable, too large); only a
        // refusal it kept quiet about gets a message here, so that the user
        // sees one, the right one.
        if (load == Material::TextureLoad::kNoFile)
            ctx.Messages().Show(platform::LoadStr(kStrFileMissing));
        else if (load != Material::TextureLoad::kToldUser)
            ctx.Messages().Show(platform::LoadStr(kStrCannotRead));
        return nullptr;
    }

    ctx.Modified();
    fig.imageMaterials.push_back(std::move(material));
    Material& m = *fig.imageMaterials.back();
    fig.imagesAbove.push_back(std::make_unique<TKimage>());
    TKimage* img = fig.imagesAbove.back().get();
    img->material = &m;
    if (ports.createTexture) ports.createTexture(m);

    const DevViewCore& v = *ctx.view;
    const Point2D a = v.ScreenToLayout(doc, 0, 0);
    const Point2D b = v.ScreenToLayout(doc, v.clientW, v.clientH);
    img->bounds = PlacedImageBox(pic->width, pic->height, PrintableWidth(doc.settings.paper), a, b);
    // The snapshot holds the image where it was placed, so that undoing a
    // later edit puts it back there.
    doc.PushUndoDevelopment(0);
    ctx.Redraw(ViewRedraw::Figure);
    return img;
}

bool MoveImageInOrder(DevFigure& fig, const TKimage* img, ImageOrder how) {
    size_t at = 0;
    ImageList* list = ListOf(fig, img, at);
    if (!list) return false;
    const bool above = list == &fig.imagesAbove;
    switch (how) {
        case ImageOrder::ToTop:
            std::rotate(list->begin() + at, list->begin() + at + 1, list->end());
            return true;
        case ImageOrder::ToBottom:
            std::rotate(list->begin(), list->begin() + at, list->begin() + at + 1);
            return true;
        case ImageOrder::Up:
            if (at + 1 >= list->size()) return false;
            std::swap((*list)[at], (*list)[at + 1]);
            return true;
        case ImageOrder::Down:
            if (at == 0) return false;
            std::swap((*list)[at], (*list)[at - 1]);
            return true;
        case ImageOrder::BelowParts:
        case ImageOrder::AboveParts: {
            if (above == (how == ImageOrder::AboveParts)) return false;
            ImageList& to = above ? fig.imagesBelow : fig.imagesAbove;
            to.push_back(std::move((*list)[at]));
            list->erase(list->begin() + at);
            return true;
        }
    }
    return false;
}

bool DeleteImage(DevFigure& fig, SelectionList& sel, const TKimage* img) {
    size_t at = 0;
    ImageList* list = ListOf(fig, img, at);
    if (!list) return false;
    if (TKgroup* g = img->parent) {
        auto& ch = g->children;
        ch.erase(std::remove(ch.begin(), ch.end(), img), ch.end());
    }
    // Out of the selection before it is freed: the selection writes into
    // its elements when cleared.
    ClearSelection(sel, true);
    list->erase(list->begin() + at);
    fig.TidyGroups();
    fig.UpdateExtent(true);
    return true;
}

ImageProperties PropertiesOf(const TKimage& img) {
    ImageProperties p;
    if (img.material && img.material->sourceImage) {
        p.pixelW = img.material->sourceImage->width;
        p.pixelH = img.material->sourceImage->height;
    }
    p.w = img.bounds.w;
    p.h = img.bounds.h;
    if (p.pixelH > 0 && p.h != 0)
        p.keepAspect = std::fabs(p.w / p.h - static_cast<double>(p.pixelW) / p.pixelH) < 0.01;
    return p;
}

DevRect ReshapeImageBox(const DevRect& b, int handle, Point2D p, bool shift) {
    const double right = b.x + b.w, bottom = b.y + b.h;
    const bool left = handle >= 1 && handle <= 3, rightSide = handle >= 6 && handle <= 8;
    const bool top = handle == 3 || handle == 5 || handle == 8;
    const bool bottomSide = handle == 1 || handle == 4 || handle == 6;
    DevRect r = b;
    if (left) r.w = right - p.x;
    if (rightSide) r.w = p.x - b.x;
    if (top) r.h = bottom - p.y;
    if (bottomSide) r.h = p.y - b.y;
    // Past the opposite side the box stops at its smallest size, the
    // opposite side staying where it was.
    if (left || rightSide) r.w = std::max(r.w, kMinImageSideMM);
    if (top || bottomSide) r.h = std::max(r.h, kMinImageSideMM);
    if (left) r.x = right - r.w;
    if (top) r.y = bottom - r.h;

    // A box without a proportion at the press (a degenerate one read from a
    // file) cannot keep it.
    const bool keep = (IsCorner(handle) || (shift && (left || rightSide || top || bottomSide))) &&
                      b.w > 0 && b.h > 0;
    if (keep) {
        const double r0 = b.h / b.w;
        if (r.h / r.w < r0) {
            const double h = r0 * r.w;
            // The side opposite the dragged one stays (the bottom for the
            // top handles, side 5 included).
            if (top) r.y -= h - r.h;
            r.h = h;
        } else {
            const double w = r.h / r0;
            if (left) r.x -= w - r.w;
            r.w = w;
        }
    }
    return r;
}

TKimage* SelectedImage(ToolContext& ctx) {
    if (!ctx.doc || !ctx.doc->development || ctx.selection().empty()) return nullptr;
    TKelement* el = ctx.selection().front();
    if (el->kind != kElementImage) return nullptr;
    return static_cast<TKimage*>(el);
}

void RunImageOrder(ToolContext& ctx, ImageOrder how) {
    TKimage* img = SelectedImage(ctx);
    if (!img) return;
    if (MoveImageInOrder(*ctx.doc->development, img, how))
        FinishImageEdit(ctx);
    else
        ctx.Redraw(ViewRedraw::Figure);
}

void RunImageDelete(ToolContext& ctx) {
    TKimage* img = SelectedImage(ctx);
    if (!img || !DeleteImage(*ctx.doc->development, ctx.selection(), img)) return;
    if (ctx.view) ctx.view->UpdatePageGrid(*ctx.doc, false);
    FinishImageEdit(ctx);
}

void RunImageResize(ToolContext& ctx, double w, double h) {
    TKimage* img = SelectedImage(ctx);
    if (!img) return;
    auto atLeastMin = [](double v) { return v >= kMinImageSideMM ? v : kMinImageSideMM; };
    img->bounds.w = atLeastMin(w);
    img->bounds.h = atLeastMin(h);
    FinishImageEdit(ctx);
}

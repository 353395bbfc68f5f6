// Pictures placed on the development: the size and place of a pasted
// picture, a picture that cannot be read, the eight handles with and without
// Shift, the order commands at the ends of a list, delete inside a group and
// the size from the properties. Each command is checked for its undo entries.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "core/base/Paper.h"
#include "core/figure/Selection.h"
#include "core/model/Material.h"
#include "platform/Strings.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "tests/views/DevEditFixtures.h"
#include "views/DisplayState.h"
#include "views/development/tools/EditTool.h"
#include "views/development/tools/ImageOps.h"
#include "views/development/tools/ToolHost.h"

namespace {

void ExpectBox(const DevRect& r, double x, double y, double w, double h, double tol = 1e-9) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.w, w, tol);
    EXPECT_NEAR(r.h, h, tol);
}

// A sheet at 2 pixels per millimetre whose window shows layout (0, 0) to
// (400, 300), with the ports of a tool context counted.
class DevImage : public ::testing::Test {
  protected:
    void SetUp() override {
        displayState() = {};
        s.Zoom(2);
        ctx.doc = s.doc.get();
        ctx.view = &s.v;
        ctx.messages = &guard.messages;
        ctx.setModified = [this] { ++modified; };
        ctx.updateAllViews = [](int) {};
        s.doc->PushUndoDevelopment(0);
        ASSERT_TRUE(dir.isValid());
    }
    size_t Undos() const { return s.doc->undoDevelopment.size(); }
    // A file the scripted decoder reads as a picture of w x h pixels (w 0:
    // a file it cannot decode).
    std::string PictureFile(const char* name, int w, int h) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
        const std::string p = path.toStdString();
        if (w > 0) guard.decoder.images[p] = {w, h, true};
        return p;
    }
    TKimage* Paste(const std::string& path) {
        ImagePastePorts ports;
        ports.chooseFile = [path] { return path; };
        ports.createTexture = [this](Material&) { ++textures; };
        ports.resetPicks = [this] { ++pickResets; };
        return PasteImage(ctx, ports);
    }

    fakes::PlatformGuard guard;
    editfix::Sheet s;
    ToolContext ctx;
    QTemporaryDir dir;
    int modified = 0, textures = 0, pickResets = 0;
};

TEST(ImagePlacement, SeventyTwoDpiClampedToThePrintableWidthAndCentred) {
    CPaper a4;  // A4 portrait, 15 mm margins
    EXPECT_DOUBLE_EQ(PrintableWidth(a4), 180.0);
    const Point2D a{0, 0}, b{400, 300};
    // 1000 px would be 352.78 mm wide: it takes the printable width.
    ExpectBox(PlacedImageBox(1000, 500, PrintableWidth(a4), a, b), 110, 105, 180, 90);
    // A narrow picture keeps its size at 72 pixels per inch.
    const double w = 200 / 72.0 * 25.4;
    ExpectBox(PlacedImageBox(200, 100, 180, a, b), 200 - w / 2, 150 - w / 4, w, w / 2);
    // The printable width of a landscape sheet with other margins.
    CPaper wide;
    wide.bLandscape = 1;
    wide.dPageMarginSide = 10;
    EXPECT_DOUBLE_EQ(PrintableWidth(wide), 277.0);
}

TEST_F(DevImage, PasteCentresOnTheWindowWithOneUndoEntryOfThePlacedImage) {
    SelectOnly(s.doc->selection, s.Text(10, 10, 20, 20), false);
    const size_t before = Undos();
    TKimage* img = Paste(PictureFile("wide.png", 1000, 500));
    ASSERT_NE(img, nullptr);
    DevFigure& fig = s.fig();
    ASSERT_EQ(fig.imagesAbove.size(), 1u);
    EXPECT_TRUE(fig.imagesBelow.empty());
    ASSERT_EQ(fig.imageMaterials.size(), 1u);
    EXPECT_EQ(img->material, fig.imageMaterials[0].get());
    EXPECT_EQ(textures, 1);
    EXPECT_EQ(pickResets, 1);
    EXPECT_TRUE(s.doc->selection.empty()) << "the picks and the selection were reset";
    EXPECT_FALSE(img->selected);
    EXPECT_EQ(img->parent, nullptr);
    // The window shows (0, 0) to (400, 300): centred there, 180 x 90 mm.
    ExpectBox(img->bounds, 110, 105, 180, 90, 1e-6);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(Undos(), before + 1);
    EXPECT_EQ(ctx.redraw, ViewRedraw::Figure);
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_TRUE(InvariantsHold(*s.doc));

    // The entry holds the placed image: undoing a later move puts it back
    // in the middle of the window, not at the origin.
    img->Move(30, 40);
    s.doc->PushUndoDevelopment(0);
    s.doc->UndoDevelopment();
    ASSERT_EQ(s.doc->development->imagesAbove.size(), 1u);
    ExpectBox(s.doc->development->imagesAbove[0]->bounds, 110, 105, 180, 90, 1e-6);
}

TEST_F(DevImage, AFailedPasteLeavesNothingAndTellsWhyOnce) {
    const std::string unreadable = PictureFile("broken.png", 0, 0);
    const std::string huge = PictureFile("huge.png", 60000, 30000);
    const std::string rle = dir.filePath(QStringLiteral("rle.tga")).toStdString();
    {
        // A run-length TGA, which the program's own reader does not read.
        QFile f(QString::fromStdString(rle));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const char header[18] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
        f.write(header, sizeof header);
        f.write(QByteArray(12, 1));
    }
    const std::string missing = dir.filePath(QStringLiteral("gone.png")).toStdString();
    const std::string decodeFailed = "Error: Gdiplus Bitmap from file";
    const std::string allocFailed = "Error: memory allocation failed.";
    std::string tooLarge = platform::LoadStr(295);
    tooLarge.replace(tooLarge.find("%d"), 2, "50000");
    // The reader's own messages where it gives one, the paste's where it
    // stays quiet; never both.
    const struct {
        const char* name;
        std::string path;
        std::vector<std::string> messages;
    } cases[] = {
        {"cannot be decoded", unreadable, {decodeFailed}},
        {"too large to hold", huge, {tooLarge, allocFailed}},
        {"a TGA of a kind not read", rle, {platform::LoadStr(174)}},
        {"does not exist", missing, {platform::LoadStr(176)}},
        {"dialog cancelled", std::string(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guard.messages.shown.clear();
        const size_t before = Undos();
        EXPECT_EQ(Paste(c.path), nullptr);
        EXPECT_TRUE(s.fig().imagesAbove.empty());
        EXPECT_TRUE(s.fig().imageMaterials.empty());
        EXPECT_EQ(modified, 0);
        EXPECT_EQ(Undos(), before);
        EXPECT_EQ(textures, 0);
        EXPECT_EQ(guard.messages.shown, c.messages);
    }
}

TEST(ImageHandles, EachHandleWithAndWithoutShiftAndPastTheOppositeSide) {
    // The box at the press: right side 140, bottom 120, proportion h / w 0.5.
    const DevRect box{100, 100, 40, 20};
    const double m = kMinImageSideMM;
    const struct {
        int handle;
        bool shift;
        Point2D p;
        DevRect want;
    } cases[] = {
        // Corners keep the proportion, Shift or not; the opposite corner stays.
        {1, false, {90, 130}, {80, 100, 60, 30}},   // taller than the proportion: wider to the left
        {1, true, {90, 130}, {80, 100, 60, 30}},
        {3, false, {80, 95}, {80, 90, 60, 30}},     // flatter: taller upwards, the bottom stays
        {3, true, {80, 90}, {80, 90, 60, 30}},
        {6, false, {150, 140}, {100, 100, 80, 40}},
        {6, true, {150, 140}, {100, 100, 80, 40}},
        {8, false, {160, 95}, {100, 90, 60, 30}},
        {8, true, {160, 95}, {100, 90, 60, 30}},
        // Sides change one measure without Shift ...
        {2, false, {90, 500}, {90, 100, 50, 20}},
        {4, false, {500, 130}, {100, 100, 40, 30}},
        {5, false, {500, 90}, {100, 90, 40, 30}},
        {7, false, {160, 500}, {100, 100, 60, 20}},
        // ... and keep the proportion with it.
        {2, true, {90, 500}, {90, 100, 50, 25}},
        {4, true, {500, 130}, {100, 100, 60, 30}},
        {5, true, {500, 90}, {100, 90, 60, 30}},
        {7, true, {160, 500}, {100, 100, 60, 30}},
        // Inwards with Shift the proportion gives the size back; the
        // opposite side stays where it was.
        {2, true, {110, 500}, {100, 100, 40, 20}},
        {5, true, {500, 110}, {100, 100, 40, 20}},
        // Past the opposite side: the smallest size, never zero or negative.
        {7, false, {50, 0}, {100, 100, m, 20}},
        {2, false, {200, 0}, {140 - m, 100, m, 20}},
        {4, false, {0, 0}, {100, 100, 40, m}},
        {5, false, {0, 300}, {100, 120 - m, 40, m}},
        {6, false, {0, 0}, {100, 100, 2 * m, m}},
        {3, false, {500, 500}, {140 - 2 * m, 120 - m, 2 * m, m}},
        {8, true, {0, 500}, {100, 120 - m, 2 * m, m}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << c.handle << (c.shift ? " Shift" : "")
                                        << " to " << c.p.x << "," << c.p.y);
        const DevRect r = ReshapeImageBox(box, c.handle, c.p, c.shift);
        ExpectBox(r, c.want.x, c.want.y, c.want.w, c.want.h);
        EXPECT_TRUE(std::isfinite(r.w) && std::isfinite(r.h) && r.w > 0 && r.h > 0);
    }
    // A degenerate box read from a file has no proportion to keep.
    const DevRect flat = ReshapeImageBox({0, 0, 0, 10}, 6, {20, 30}, false);
    ExpectBox(flat, 0, 0, 20, 30);
}

// The select tool drags the right handle with Shift held: the box keeps its
// proportion; the release pushes one undo entry.
TEST_F(DevImage, HandleDragOfTheSelectToolKeepsTheProportionWithShift) {
    TKimage* img = s.Image(100, 100, 40, 20, true);
    SelectOnly(s.doc->selection, img, false);
    ToolHost host;
    auto play = [&](Point2D at, unsigned buttons, int phase) {
        ViewInput in;
        in.px = s.Px(at.x, at.y);
        in.mm = s.v.ScreenToLayout(*s.doc, in.px.x, in.px.y);
        in.modifiers = kModShift;
        in.buttons = buttons;
        in.button = kButtonLeft;
        if (phase == 0) host.Press(in, ctx);
        if (phase == 1) host.Move(in, ctx);
        if (phase == 2) host.Release(in, ctx);
    };
    const size_t before = Undos();
    play({140, 110}, kButtonLeft, 0);
    EXPECT_EQ(host.tool().State(), EditTool::kResizing);
    play({150, 110}, kButtonLeft, 1);
    play({160, 110}, kButtonLeft, 1);
    ExpectBox(img->bounds, 100, 100, 60, 30);
    EXPECT_EQ(Undos(), before) << "no entry while dragging";
    play({160, 110}, 0, 2);
    EXPECT_EQ(host.tool().State(), EditTool::kIdle);
    ExpectBox(img->bounds, 100, 100, 60, 30);
    EXPECT_EQ(Undos(), before + 1);
    EXPECT_EQ(modified, 1);
}

TEST_F(DevImage, OrderCommandsMoveWithinAndBetweenTheListsWithOneUndoEntry) {
    TKimage* A = s.Image(0, 0, 10, 10, true);
    TKimage* B = s.Image(20, 0, 10, 10, true);
    TKimage* C = s.Image(40, 0, 10, 10, true);
    TKimage* D = s.Image(60, 0, 10, 10, false);
    using V = std::vector<const TKimage*>;
    auto list = [](const std::vector<std::unique_ptr<TKimage>>& l) {
        V v;
        for (const auto& i : l) v.push_back(i.get());
        return v;
    };
    auto& above = s.fig().imagesAbove;
    auto& below = s.fig().imagesBelow;
    const struct {
        const char* name;
        TKimage* img;
        ImageOrder how;
        V above, below;
        bool changes;
    } cases[] = {
        {"one up", A, ImageOrder::Up, {B, A, C}, {D}, true},
        {"one up on the last", C, ImageOrder::Up, {A, B, C}, {D}, false},
        {"one down", C, ImageOrder::Down, {A, C, B}, {D}, true},
        {"one down on the first", A, ImageOrder::Down, {A, B, C}, {D}, false},
        {"one down on the only one below", D, ImageOrder::Down, {A, B, C}, {D}, false},
        {"to the top", A, ImageOrder::ToTop, {B, C, A}, {D}, true},
        {"to the bottom", C, ImageOrder::ToBottom, {C, A, B}, {D}, true},
        {"below the parts", B, ImageOrder::BelowParts, {A, C}, {D, B}, true},
        {"above the parts", D, ImageOrder::AboveParts, {A, B, C, D}, {}, true},
        {"above the parts when above", A, ImageOrder::AboveParts, {A, B, C}, {D}, false},
    };
    const V startAbove = list(above), startBelow = list(below);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectOnly(s.doc->selection, c.img, false);
        const size_t undos = Undos();
        modified = 0;
        ctx.redraw = ViewRedraw::None;
        RunImageOrder(ctx, c.how);
        EXPECT_EQ(list(above), c.above);
        EXPECT_EQ(list(below), c.below);
        EXPECT_EQ(Undos(), undos + (c.changes ? 1 : 0));
        EXPECT_EQ(modified, c.changes ? 1 : 0);
        EXPECT_EQ(ctx.redraw, ViewRedraw::Figure);
        // Back to A B C | D for the next case.
        for (const TKimage* i : startAbove) MoveImageInOrder(s.fig(), i, ImageOrder::AboveParts);
        for (const TKimage* i : startAbove) MoveImageInOrder(s.fig(), i, ImageOrder::ToTop);
        for (const TKimage* i : startBelow) MoveImageInOrder(s.fig(), i, ImageOrder::BelowParts);
        ASSERT_EQ(list(above), startAbove);
        ASSERT_EQ(list(below), startBelow);
    }
}

TEST_F(DevImage, CommandsActOnlyOnAFirstSelectedImage) {
    TKimage* img = s.Image(0, 0, 10, 10, true);
    s.Image(20, 0, 10, 10, true);
    TKpart* part = s.Rect(50, 50, 20, 20);
    SelectOnly(s.doc->selection, part, false);
    AddToSelection(s.doc->selection, img, false);
    const size_t undos = Undos();
    RunImageOrder(ctx, ImageOrder::ToTop);
    RunImageResize(ctx, 5, 5);
    RunImageDelete(ctx);
    EXPECT_EQ(s.fig().imagesAbove[0].get(), img);
    ExpectBox(img->bounds, 0, 0, 10, 10);
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(modified, 0);
}

TEST_F(DevImage, DeleteDissolvesATwoElementGroupAndKeepsTheMaterial) {
    // A text stands in for a part: the hand-made parts borrow faces that the
    // model's invariants would not own.
    TKstring* text = s.Text(50, 50, 20, 20);
    TKimage* img = s.Image(0, 0, 10, 10, true);
    s.fig().imageMaterials.push_back(std::make_unique<Material>());
    img->material = s.fig().imageMaterials.back().get();
    SelectOnly(s.doc->selection, text, false);
    AddToSelection(s.doc->selection, img, false);
    s.doc->GroupSelection();
    ASSERT_EQ(s.fig().groups.size(), 1u);
    ASSERT_NE(img->parent, nullptr);
    SelectOnly(s.doc->selection, img, false);
    const size_t undos = Undos();

    RunImageDelete(ctx);
    EXPECT_TRUE(s.fig().imagesAbove.empty());
    EXPECT_TRUE(s.fig().groups.empty()) << "a group of one element dissolves";
    EXPECT_EQ(text->parent, nullptr);
    EXPECT_FALSE(text->selected);
    EXPECT_TRUE(s.doc->selection.empty());
    EXPECT_EQ(s.fig().imageMaterials.size(), 1u) << "the material stays";
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(ctx.redraw, ViewRedraw::Figure);
    EXPECT_GT(s.fig().extent.x, 40) << "the extent left the image out";
    EXPECT_TRUE(InvariantsHold(*s.doc));
}

TEST_F(DevImage, DeleteFromAGroupOfThreeKeepsTheGroup) {
    TKstring* a = s.Text(50, 50, 20, 20);
    TKstring* b = s.Text(80, 50, 20, 20);
    TKimage* img = s.Image(0, 0, 10, 10, false);
    for (TKelement* el : {static_cast<TKelement*>(a), static_cast<TKelement*>(b),
                          static_cast<TKelement*>(img)})
        AddToSelection(s.doc->selection, el, false);
    s.doc->GroupSelection();
    SelectOnly(s.doc->selection, img, false);
    RunImageDelete(ctx);
    EXPECT_TRUE(s.fig().imagesBelow.empty());
    ASSERT_EQ(s.fig().groups.size(), 1u);
    EXPECT_EQ(s.fig().groups[0]->children.size(), 2u);
    EXPECT_TRUE(InvariantsHold(*s.doc));
}

TEST_F(DevImage, PropertiesKeepThePositionAndTellTheProportion) {
    TKimage* img = s.Image(30, 40, 40, 20, true);
    auto material = std::make_unique<Material>();
    auto* pic = new TextureImage;
    ASSERT_TRUE(pic->Allocate(200, 100));
    ASSERT_TRUE(material->SetTextureImage(pic));
    img->material = material.get();
    s.fig().imageMaterials.push_back(std::move(material));

    const struct {
        double w, h;
        bool keep;
    } shown[] = {{40, 20, true}, {40.1, 20, true}, {40, 21, false}, {40, 0, false}};
    for (const auto& c : shown) {
        img->bounds.w = c.w;
        img->bounds.h = c.h;
        const ImageProperties p = PropertiesOf(*img);
        EXPECT_EQ(p.pixelW, 200);
        EXPECT_EQ(p.pixelH, 100);
        EXPECT_EQ(p.keepAspect, c.keep) << c.w << " x " << c.h;
    }
    TKimage bare;
    EXPECT_EQ(PropertiesOf(bare).pixelW, 0);
    EXPECT_FALSE(PropertiesOf(bare).keepAspect);

    SelectOnly(s.doc->selection, img, false);
    const size_t undos = Undos();
    RunImageResize(ctx, 80, 50);
    ExpectBox(img->bounds, 30, 40, 80, 50);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(ctx.redraw, ViewRedraw::Figure);
    // The dialog checks nothing; the image keeps a positive size.
    const double m = kMinImageSideMM;
    for (const auto& [w, h] : {std::pair{0.0, 50.0}, {-20.0, -1.0}, {std::nan(""), 0.5 * m}}) {
        RunImageResize(ctx, w, h);
        EXPECT_EQ(img->bounds.x, 30);
        EXPECT_GE(img->bounds.w, m) << w;
        EXPECT_GE(img->bounds.h, m) << h;
    }
}

}  // namespace

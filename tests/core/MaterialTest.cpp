/*
 * Exercises a material's texture chain from file bytes to GL name, with fakes standing in for the
 * decoder, the message box and GL. Pixels enter through a TGA reader or the platform decoder,
 * become the source image, and from it come the power-of-two copy, its b, g, r twin and the mip
 * levels. Failure cases give a material a known texture first and then check that a refused load
 * leaves it in place. The later tests bound the memory the copies take, for one material and for a
 * whole model. Tests that load files or make GL names set up a platform guard before the material,
 * since both go through the services it installs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "platform/Strings.h"
#include "support/Fakes.h"

namespace fs = std::filesystem;

namespace {

// These texts are compared whole and in order with the messages the guard records, so a change of
// wording in the program has to be repeated here.
const std::string kImageTooLarge =
    "画像が大きすぎます。\n50000ピクセル四方に収まるようにダウンサンプリングします。";
const std::string kDecodeFailed = "Error: Gdiplus Bitmap from file";
const std::string kAllocFailed = "Error: memory allocation failed.";

// An image whose pixel (x, y) is (x, y, 200) (bytes wrap above 255).
TextureImage* MakeImage(int w, int h) {
    // The caller owns the returned image. Tests hand it to SetTextureImage or wrap it in a
    // unique_ptr.
    auto* image = new TextureImage;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(image->Allocate(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are packed without padding, three bytes a pixel: in an image 5 wide, pixel (4,
            // 1) starts at byte (1 * 5 + 4) * 3 = 27. The cast comes first so that the product is
            // formed in size_t, not int.
            uint8_t* p = image->pixels + (static_cast<size_t>(y) * w + x) * 3;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 200;
        }
    return image;
}

// Returns ints instead of bytes so that a failed comparison prints plain numbers rather than
// characters.
std::array<int, 3> PixelAt(const TextureImage& image, int x, int y) {
    const uint8_t* p = image.pixels + (static_cast<size_t>(y) * image.width + x) * 3;
    return {p[0], p[1], p[2]};
}

// A TGA file: the 18-byte header followed by `pixels` as given.
std::vector<uint8_t> TgaBytes(int type, int w, int h, int bits,
                              const std::vector<uint8_t>& pixels) {
    // No identification field, no colour map; origin 0, 0; descriptor 0.
    std::vector<uint8_t> bytes;
    // Room for header and pixels at once, so the insert at the end does not reallocate. The resize
    // then zero-fills the header, which leaves every field not set below at 0.
    bytes.reserve(18 + pixels.size());
    bytes.resize(18, 0);
    bytes[2] = static_cast<uint8_t>(type);
    // Sizes are 16-bit, low byte first: a width of 16385 (0x4001) is stored as 0x01, 0x40.
    bytes[12] = static_cast<uint8_t>(w & 0xff);
    bytes[13] = static_cast<uint8_t>(w >> 8);
    bytes[14] = static_cast<uint8_t>(h & 0xff);
    bytes[15] = static_cast<uint8_t>(h >> 8);
    bytes[16] = static_cast<uint8_t>(bits);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

// 2 x 2, 24 bits, bottom row first in the file, pixels as b, g, r:
// bottom-left (1,2,3) bottom-right (4,5,6) top-left (7,8,9) top-right (10,11,12).
std::vector<uint8_t> Tga24() {
    return TgaBytes(2, 2, 2, 24, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10});
}

// A scratch folder that lives as long as the object. Process id and test name form its path, so
// test processes running side by side do not share it. It has to be created inside a running test,
// because current_test_info() is null elsewhere.
class TempDir {
  public:
    TempDir() {
        path_ = fs::temp_directory_path() /
                ("material_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, so each test starts with
        // an empty folder.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The overload with an error code does not throw on a failed removal, which would end the
        // program if it escaped a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Writes the bytes and returns the full path. An existing file of that name is replaced, which
    // lets a loop reuse one name for all its cases.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const fs::path p = path_ / name;
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

  private:
    fs::path path_;
};

// Gives a material a recognisable texture so that tests can see it survive.
void GiveTexture(Material& m, const std::string& path) {
    // A failed ASSERT leaves only this helper, not the calling test. The odd 5 x 3 size makes the
    // texture easy to tell from those the tests load. The GL name comes last because
    // CreateGLTexture makes nothing without an image; on a fresh guard it is 1.
    ASSERT_TRUE(m.SetTextureImage(MakeImage(5, 3)));
    m.texturePath = path;
    m.CreateGLTexture();
}

// ------------------------------------------------------------------ sizes

TEST(NextPowerOfTwo, Table) {
    // Sizes round up, so 1025 gives 2048 while an exact power stays as it is. Zero and negative
    // sizes give 1. Results stop at 1 << 30, since the next power does not fit a signed 32-bit
    // int.
    const struct {
        int n, expected;
    } cases[] = {{1, 1},
                 {2, 2},
                 {3, 4},
                 {1024, 1024},
                 {1025, 2048},
                 {0, 1},
                 {-7, 1},
                 {1 << 30, 1 << 30},
                 {(1 << 30) + 1, 1 << 30},
                 {0x7fffffff, 1 << 30}};
    for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c.n), c.expected) << c.n;
}

TEST(PowerOfTwoImage, SizeFollowsTheLargestTextureSide) {
    // Each side is rounded up and capped by itself, so proportions may change: 300 x 200 becomes
    // 512 x 256, and 256 x 128 under a limit of 128 becomes 128 x 128. In the last case the halved
    // copy of 4096 x 4096 takes 48 MB.
    const struct {
        int w, h, maxSide, expectW, expectH;
    } cases[] = {
        {300, 200, 1024, 512, 256},   {2048, 512, 1024, 1024, 512},
        {256, 128, 1024, 256, 128},   {256, 128, 128, 128, 128},
        {1, 1, 1024, 1, 1},           {3, 1, 1024, 4, 1},
        {2048, 512, 4096, 2048, 512},
        // Beyond the copy bound the longer side is halved: 8192 x 4096 is 96 MB.
        {5000, 3000, 16384, 4096, 4096},
    };
    for (const auto& c : cases) {
        fakes::PlatformGuard guard;
        // Set before the image is given, because SetTextureImage builds the power-of-two copy at
        // once with the limit then in force.
        MaxTextureSide = c.maxSide;
        Material m;
        ASSERT_TRUE(m.SetTextureImage(MakeImage(c.w, c.h))) << c.w << "x" << c.h;
        ASSERT_NE(m.powerOfTwoImage, nullptr);
        EXPECT_EQ(m.powerOfTwoImage->width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(m.powerOfTwoImage->height, c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(m.sourceImage->width, c.w);
        // The swapped copy holds the same pixels as b, g, r.
        const TextureImage& p2 = *m.powerOfTwoImage;
        ASSERT_NE(m.swappedPixels, nullptr);
        for (size_t i = 0; i < static_cast<size_t>(p2.width) * p2.height; ++i) {
            ASSERT_EQ(m.swappedPixels[i * 3], p2.pixels[i * 3 + 2]);
            ASSERT_EQ(m.swappedPixels[i * 3 + 1], p2.pixels[i * 3 + 1]);
            ASSERT_EQ(m.swappedPixels[i * 3 + 2], p2.pixels[i * 3]);
        }
    }
}

TEST(PowerOfTwoImage, CopyOrNearestNeighbourPerSide) {
    fakes::PlatformGuard guard;
    Material copied;
    copied.SetTextureImage(MakeImage(4, 2));
    // Both sides are powers of two already, so the copy must equal the source byte for byte.
    EXPECT_EQ(0,
              std::memcmp(copied.powerOfTwoImage->pixels, copied.sourceImage->pixels, 4 * 2 * 3));

    // 3 x 1 to 4 x 1: columns 0, 0, 1, 2 of the only row.
    Material scaled;
    // Destination column x takes source column x * 3 / 4, rounded down: 0, 0.75, 1.5 and 2.25 give
    // 0, 0, 1, 2. The height of 1 is a power of two and stays.
    scaled.SetTextureImage(MakeImage(3, 1));
    ASSERT_EQ(scaled.powerOfTwoImage->height, 1);
    for (int y = 0; y < 1; ++y) {
        EXPECT_EQ(PixelAt(*scaled.powerOfTwoImage, 0, y), (std::array<int, 3>{0, 0, 200}));
        EXPECT_EQ(PixelAt(*scaled.powerOfTwoImage, 1, y), (std::array<int, 3>{0, 0, 200}));
        EXPECT_EQ(PixelAt(*scaled.powerOfTwoImage, 2, y), (std::array<int, 3>{1, 0, 200}));
        EXPECT_EQ(PixelAt(*scaled.powerOfTwoImage, 3, y), (std::array<int, 3>{2, 0, 200}));
    }
}

TEST(ResampleImageRGB, NearestNeighbourWithAndWithoutFlip) {
    // 2 x 2 source: pixel (x, y) = (x, y, 9).
    const uint8_t src[] = {0, 0, 9, 1, 0, 9, 0, 1, 9, 1, 1, 9};
    // The source index is the destination index scaled and rounded down, so four columns out of
    // two read 0, 0, 1, 1 and three read 0, 0, 1.
    const struct {
        int dstW, dstH;
        // The flip reverses the finished rows, not the source. Three rows from two read source
        // rows 0, 0, 1 unflipped and 1, 0, 0 flipped; flipping the source first would give 1, 1, 0
        // instead, and the 3 x 3 case tells the two apart.
        bool flip;
        std::vector<int> expectedRedGreen;  // (r, g) of each destination pixel
    } cases[] = {
        {4, 2, false, {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1}},
        {2, 2, true, {0, 1, 1, 1, 0, 0, 1, 0}},
        {1, 1, false, {0, 0}},
        {3, 3, true, {0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        // Filled with 0xee so that a byte the resampling misses shows up, at the latest in the
        // check that each blue value is 9.
        std::vector<uint8_t> dst(static_cast<size_t>(c.dstW) * c.dstH * 3, 0xee);
        ResampleImageRGB(2, 2, src, c.dstW, c.dstH, dst.data(), c.flip);
        std::vector<int> redGreen;
        for (size_t i = 0; i < dst.size(); i += 3) {
            redGreen.push_back(dst[i]);
            redGreen.push_back(dst[i + 1]);
            EXPECT_EQ(dst[i + 2], 9);
        }
        EXPECT_EQ(redGreen, c.expectedRedGreen) << c.dstW << "x" << c.dstH << " flip " << c.flip;
    }
}

TEST(ResizeImageToSquare, ReplacesTheDestinationAndRefusesEmptySources) {
    std::unique_ptr<TextureImage> src(MakeImage(5, 2));
    TextureImage dst;
    // The destination starts with another size, to show that its old raster is replaced and not
    // written into.
    ASSERT_TRUE(dst.Allocate(7, 7));
    ASSERT_TRUE(ResizeImageToSquare(*src, dst, 8));
    EXPECT_EQ(dst.width, 8);
    EXPECT_EQ(dst.height, 8);
    // The last pixel comes from column 7 * 5 / 8 = 4 and row 7 * 2 / 8 = 1, the bottom right
    // corner of the source.
    EXPECT_EQ(PixelAt(dst, 7, 7), (std::array<int, 3>{4, 1, 200}));

    // A refused source also empties the destination: the 8 x 8 raster from the call above is gone
    // afterwards, so callers must not count on keeping it.
    TextureImage empty;
    EXPECT_FALSE(ResizeImageToSquare(empty, dst, 8));
    EXPECT_EQ(dst.pixels, nullptr);
}

TEST(FitToMaxImageSide, Table) {
    // The longer side becomes 50000 and the other follows in proportion, rounded down: 99999 *
    // 50000 / 100000 = 49999.5 gives 49999. Exactly 50000 still fits and reports no change. For
    // 200000 x 1 the division yields 0, which is raised to 1.
    const struct {
        int w, h;
        bool changed;
        int expectW, expectH;
    } cases[] = {
        {60000, 30000, true, 50000, 25000},
        {30000, 60000, true, 25000, 50000},
        {50000, 50000, false, 50000, 50000},
        {60000, 60000, true, 50000, 50000},
        // Products above 32 bits: 99999 x 50000 and 90000 x 50000.
        {100000, 99999, true, 50000, 49999},
        {90000, 100000, true, 45000, 50000},
        // A thin strip keeps at least one pixel.
        {200000, 1, true, 50000, 1},
    };
    for (const auto& c : cases) {
        // The function changes its arguments in place, so it gets copies and the table entry stays
        // available for the failure text.
        int w = c.w, h = c.h;
        EXPECT_EQ(FitToMaxImageSide(w, h), c.changed) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h;
    }
}

// -------------------------------------------------------------------- TGA

TEST(TgaImage, ReadsTwentyFourBitsSwappedAndUpsideDown) {
    TempDir dir;
    TgaImage tga;
    ASSERT_TRUE(tga.Load(dir.Write("a.tga", Tga24())));
    EXPECT_EQ(tga.channels, 3);
    EXPECT_EQ(tga.width, 2);
    EXPECT_EQ(tga.height, 2);
    // The file's last row comes first; b, g, r became r, g, b.
    const uint8_t expected[] = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(0, std::memcmp(tga.pixels, expected, sizeof expected));
}

TEST(TgaImage, ThirtyTwoBitsKeepAlphaUntilTheMaterialDropsIt) {
    TempDir dir;
    // 1 x 2: bottom (b, g, r, a) = (3, 2, 1, 50), top = (6, 5, 4, 60).
    const std::string path = dir.Write("b.tga", TgaBytes(2, 1, 2, 32, {3, 2, 1, 50, 6, 5, 4, 60}));
    TgaImage tga;
    ASSERT_TRUE(tga.Load(path));
    EXPECT_EQ(tga.channels, 4);
    const uint8_t expected[] = {4, 5, 6, 60, 1, 2, 3, 50};
    EXPECT_EQ(0, std::memcmp(tga.pixels, expected, sizeof expected));

    fakes::PlatformGuard guard;
    Material m;
    ASSERT_TRUE(m.LoadTgaTexture(path));
    EXPECT_EQ(PixelAt(*m.sourceImage, 0, 0), (std::array<int, 3>{4, 5, 6}));
    // The second row proves that alpha was removed and the pixels closed up. Had the four bytes a
    // pixel been kept, this position would start at the first pixel's alpha and read (60, 1, 2).
    EXPECT_EQ(PixelAt(*m.sourceImage, 0, 1), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(m.powerOfTwoImage->width, 1);
    EXPECT_EQ(m.powerOfTwoImage->height, 2);
}

TEST(TgaImage, RefusesUnsupportedOrDamagedFiles) {
    // Each of these three differs from the readable Tga24 file in one respect only, so a refusal
    // can have no other cause.
    std::vector<uint8_t> idField = Tga24();
    idField[0] = 1;
    std::vector<uint8_t> colourMap = Tga24();
    colourMap[1] = 1;
    std::vector<uint8_t> shortHeader = Tga24();
    // One byte less than the 18-byte header, so not even the size fields may be relied on.
    shortHeader.resize(17);
    // The unsupported formats carry as many pixel bytes as their size calls for (2 x 2 at 16 bits
    // is 8), so they are refused for the format and not for the length. The 4 x 4 case has 47 of
    // its 48 bytes. The huge one promises 65535 * 65535 * 4 bytes, about 17 * 10^9, which
    // overflows 32-bit arithmetic.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"run-length encoded", TgaBytes(10, 2, 2, 24, std::vector<uint8_t>(12, 1))},
        {"16 bits per pixel", TgaBytes(2, 2, 2, 16, std::vector<uint8_t>(8, 1))},
        {"8 bits per pixel", TgaBytes(2, 2, 2, 8, std::vector<uint8_t>(4, 1))},
        {"fewer pixels than the header promises",
         TgaBytes(2, 4, 4, 24, std::vector<uint8_t>(47, 1))},
        {"huge size in the header", TgaBytes(2, 65535, 65535, 32, std::vector<uint8_t>(64, 1))},
        {"zero width", TgaBytes(2, 0, 2, 24, {})},
        {"short header", shortHeader},
        {"identification field", idField},
        {"colour map", colourMap},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // An exact-size heap copy, so that any read past the end is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        TgaImage fromMemory;
        EXPECT_FALSE(fromMemory.LoadFromMemory(exact.get(), c.bytes.size())) << c.what;
        EXPECT_EQ(fromMemory.pixels, nullptr) << c.what;

        // The same bytes go through the file path too, as both ways in must refuse them and leave
        // no pixels behind.
        TgaImage fromFile;
        EXPECT_FALSE(fromFile.Load(dir.Write("bad.tga", c.bytes))) << c.what;
        EXPECT_EQ(fromFile.pixels, nullptr) << c.what;
    }
    TgaImage missing;
    // Write creates the file "x"; the suffix then names a neighbour that was never created.
    EXPECT_FALSE(missing.Load(dir.Write("x", {}) + "-missing.tga"));
}

TEST(TgaImage, MemoryReaderMatchesTheFileReader) {
    const std::vector<uint8_t> bytes = Tga24();
    TgaImage tga;
    // Reading from memory must flip the rows and swap the channels just as reading from a file
    // does, so the expected bytes are the same as in the file test.
    ASSERT_TRUE(tga.LoadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(tga.width, 2);
    const uint8_t expected[] = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(0, std::memcmp(tga.pixels, expected, sizeof expected));
}

// ------------------------------------------------------------ file loading

TEST(LoadTextureFile, MissingFileChangesNothingSilently) {
    // Declared before the material, so it is destroyed after it: the material's destructor
    // releases its GL name while the fake GL service is still there.
    fakes::PlatformGuard guard;
    Material m;
    GiveTexture(m, "old.png");
    TextureImage* before = m.sourceImage;
    m.LoadTextureFile("/nonexistent/folder/photo.png");
    // Comparing pointers shows that the very same image object was kept, not an equal one built
    // anew.
    EXPECT_EQ(m.sourceImage, before);
    EXPECT_EQ(m.texturePath, "old.png");
    EXPECT_EQ(m.textureName, 1);
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_EQ(guard.decoder.decodeCalls, 0);
}

TEST(LoadTextureFile, OtherFormatsGoThroughThePlatformDecoder) {
    fakes::PlatformGuard guard;
    TempDir dir;
    // The file has to exist, but its single byte does not matter: the fake decoder answers by path
    // from its table.
    const std::string path = dir.Write("Photo.PNG", {0});
    // Width, height and whether decoding succeeds. With false the size can still be read and only
    // the decode call fails.
    guard.decoder.images[path] = {3, 2, true};
    Material m;
    m.LoadTextureFile(path);
    ASSERT_NE(m.sourceImage, nullptr);
    EXPECT_EQ(m.sourceImage->width, 3);
    EXPECT_EQ(m.sourceImage->height, 2);
    // The fake decoder paints pixel (x, y) as (x, y, 7); the blue value sets it apart from
    // MakeImage, which uses 200.
    EXPECT_EQ(PixelAt(*m.sourceImage, 2, 1), (std::array<int, 3>{2, 1, 7}));
    EXPECT_EQ(m.texturePath, path);
    EXPECT_EQ(m.powerOfTwoImage->width, 4);
    EXPECT_EQ(m.powerOfTwoImage->height, 2);
    EXPECT_TRUE(guard.messages.shown.empty());
}

TEST(LoadTextureFile, TgaUsesOurReaderWhateverTheFlagAndKeepsNoPath) {
    fakes::PlatformGuard guard;
    TempDir dir;
    const std::string path = dir.Write("Texture.TGA", Tga24());
    // Both values of the second argument must lead to the same result for a TGA file, including
    // the upper-case extension.
    for (bool flag : {true, false}) {
        Material m;
        m.texturePath = "earlier.png";
        m.LoadTextureFile(path, flag);
        ASSERT_NE(m.sourceImage, nullptr) << flag;
        EXPECT_EQ(PixelAt(*m.sourceImage, 0, 0), (std::array<int, 3>{7, 8, 9})) << flag;
        EXPECT_EQ(PixelAt(*m.sourceImage, 1, 1), (std::array<int, 3>{4, 5, 6})) << flag;
        EXPECT_EQ(m.texturePath, "") << flag;
        EXPECT_EQ(m.powerOfTwoImage->width, 2) << flag;
    }
    EXPECT_EQ(guard.decoder.decodeCalls, 0);
    EXPECT_TRUE(guard.messages.shown.empty());
}

TEST(LoadTextureFile, HugeImagesAreReducedWithAMessage) {
    // Beyond 50000 pixels the image is reduced (message 295) and decoded at the
    // reduced size. Reduced to 50000 x 25000 (3.75 GB of RGB) it still exceeds
    // the memory bound: the allocation message follows, the decoder is never
    // asked for the giant raster and the old texture stays.
    const struct {
        // The shorter side is rounded down: 60 * 50000 / 60000 = 50, and 100 * 50000 / 90000 =
        // 55.6 gives 55. Those two need only about 8 MB of RGB each and therefore load.
        int w, h;
        bool loads;
        int reducedW, reducedH;
    } cases[] = {
        {60000, 30000, false, 50000, 25000},
        {60000, 60, true, 50000, 50},
        {100, 90000, true, 55, 50000},
    };
    TempDir dir;
    const std::string path = dir.Write("huge.jpg", {0});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        fakes::PlatformGuard guard;
        guard.decoder.images[path] = {c.w, c.h, true};
        Material m;
        GiveTexture(m, "old.png");
        TextureImage* before = m.sourceImage;
        m.LoadTextureFile(path);
        if (c.loads) {
            EXPECT_EQ(guard.messages.shown, (std::vector<std::string>{kImageTooLarge}));
            // Exactly one decode, already asked for the reduced size, so the full raster is never
            // requested.
            ASSERT_EQ(guard.decoder.decodeSizes.size(), 1u);
            EXPECT_EQ(guard.decoder.decodeSizes[0], std::make_pair(c.reducedW, c.reducedH));
            ASSERT_NE(m.sourceImage, nullptr);
            EXPECT_EQ(m.sourceImage->width, c.reducedW);
            EXPECT_EQ(m.sourceImage->height, c.reducedH);
            EXPECT_EQ(m.texturePath, path);
        } else {
            // The order counts: the reduction is announced first, and only then does the reduced
            // size turn out to be too large for memory.
            EXPECT_EQ(guard.messages.shown,
                      (std::vector<std::string>{kImageTooLarge, kAllocFailed}));
            EXPECT_EQ(guard.decoder.decodeCalls, 0);
            EXPECT_EQ(m.sourceImage, before);
            EXPECT_EQ(m.texturePath, "old.png");
        }
    }
}

TEST(LoadTextureFile, FailedLoadKeepsThePreviousTexture) {
    TempDir dir;
    // The three decoder cases fail at different stages. The unknown file is not in the decoder's
    // table and fails when its size is read. The broken one has a size but fails to decode. The
    // big one, 20000 x 20000 or 1.2 GB of RGB, is refused before decoding; its sides are below
    // 50000, so no reduction message appears.
    const std::string unknown = dir.Write("unknown.bmp", {1, 2, 3});
    const std::string broken = dir.Write("broken.png", {0});
    const std::string big = dir.Write("big.png", {0});
    // Files the TGA reader refuses produce no message, unlike those that fail in the decoder.
    const std::string rle =
        dir.Write("rle.tga", TgaBytes(10, 2, 2, 24, std::vector<uint8_t>(12, 1)));
    const std::string truncated = dir.Write("short.tga", TgaBytes(2, 4, 4, 24, {1, 2, 3}));
    const struct {
        std::string path;
        std::vector<std::string> messages;
    } cases[] = {
        {unknown, {kDecodeFailed}},
        {broken, {kDecodeFailed}},
        {big, {kAllocFailed}},
        {rle, {}},
        {truncated, {}},
    };
    for (const auto& c : cases) {
        fakes::PlatformGuard guard;
        guard.decoder.images[broken] = {4, 4, false};
        guard.decoder.images[big] = {20000, 20000, true};
        Material m;
        GiveTexture(m, "old.png");
        TextureImage* before = m.sourceImage;
        m.LoadTextureFile(c.path);
        EXPECT_EQ(m.sourceImage, before) << c.path;
        EXPECT_EQ(m.sourceImage->width, 5) << c.path;
        EXPECT_NE(m.powerOfTwoImage, nullptr) << c.path;
        EXPECT_EQ(m.texturePath, "old.png") << c.path;
        // The GL name is still the one GiveTexture made, so a failed load must not release it
        // either.
        EXPECT_EQ(m.textureName, 1) << c.path;
        EXPECT_EQ(guard.messages.shown, c.messages) << c.path;
        // Only the broken file gets as far as Decode; the others are stopped earlier or never
        // reach the decoder.
        EXPECT_EQ(guard.decoder.decodeCalls, c.path == broken ? 1 : 0) << c.path;
    }
}

// A decoder whose raster allocation fails.
class ThrowingDecoder : public platform::ImageDecoder {
  public:
    bool ReadSize(const std::string&, int& w, int& h) override {
        // A small size that passes both the side limit and the memory bound, so the load really
        // gets to Decode.
        w = h = 64;
        return true;
    }
    bool Decode(const std::string&, platform::RgbImage&, int, int) override {
        // LoadTextureFile has to catch this and turn it into the allocation message; otherwise the
        // exception would leave the test.
        throw std::bad_alloc();
    }
};

TEST(LoadTextureFile, AllocationFailureInTheDecoderIsReported) {
    fakes::PlatformGuard guard;
    ThrowingDecoder decoder;
    // Installed after the guard, which sets up its own decoder and would otherwise be the one in
    // use.
    platform::SetImageDecoder(&decoder);
    TempDir dir;
    Material m;
    GiveTexture(m, "old.png");
    TextureImage* before = m.sourceImage;
    m.LoadTextureFile(dir.Write("photo.png", {0}));
    EXPECT_EQ(guard.messages.shown, (std::vector<std::string>{kAllocFailed}));
    EXPECT_EQ(m.sourceImage, before);
    EXPECT_EQ(m.texturePath, "old.png");
    // The guard's decoder goes back in before the local one is destroyed, so the platform does not
    // keep a pointer to a dead object.
    platform::SetImageDecoder(&guard.decoder);
}

TEST(LoadTextureFile, SuccessReplacesTheTextureAndItsGlName) {
    fakes::PlatformGuard guard;
    TempDir dir;
    const std::string path = dir.Write("new.png", {0});
    guard.decoder.images[path] = {8, 8, true};
    Material m;
    GiveTexture(m, "old.png");
    m.LoadTextureFile(path);
    EXPECT_EQ(m.sourceImage->width, 8);
    EXPECT_EQ(m.texturePath, path);
    // Loading drops the old GL name but makes no new one; that waits for the next CreateGLTexture.
    // Without the release the old picture would stay in use and its name would leak.
    EXPECT_EQ(m.textureName, -1);
    EXPECT_EQ(guard.gl.released, (std::vector<int>{1}));
}

// ------------------------------------------------------------ memory bound

// A long thin texture costs about what its pixels do: its power-of-two copy
// and first mip level are sized per side (a square one of 8193 x 1 pixels
// would be 16384 x 16384, 768 MB, and its swapped twin as much again), and
// no copy exceeds the copy bound, whatever the largest texture side.
TEST(TextureMemoryBound, CopiesAreSizedPerSideAndBounded) {
    const struct {
        int w, h;
        int copyW, copyH;  // with a largest texture side of 65536
        int mipW, mipH;
    } cases[] = {
        {8193, 1, 16384, 1, 8192, 1},
        {1, 16385, 1, 32768, 1, 8192},
        {16385, 1, 32768, 1, 8192, 1},
        {5000, 3000, 4096, 4096, 4096, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        fakes::PlatformGuard guard;
        MaxTextureSide = 65536;
        Material m;
        ASSERT_TRUE(m.SetTextureImage(MakeImage(c.w, c.h)));
        EXPECT_EQ(m.powerOfTwoImage->width, c.copyW);
        EXPECT_EQ(m.powerOfTwoImage->height, c.copyH);
        int mw = 0, mh = 0;
        // Level 0 is sized separately from the copy, so 8193 x 1 has a copy 16384 wide and a level
        // 0 only 8192 wide. The predicted sides must agree with what BuildMipmapLevels makes
        // below.
        MipLevel0Sides(c.w, c.h, mw, mh);
        EXPECT_EQ(mw, c.mipW);
        EXPECT_EQ(mh, c.mipH);
        ASSERT_TRUE(m.BuildMipmapLevels());
        EXPECT_EQ(m.mipLevels[0]->width, c.mipW);
        // Source, copy, swapped copy and every mip level together.
        const uint64_t source = uint64_t(c.w) * c.h * 3;
        // One bound each for the copy, its swapped twin and the mip levels together. The source
        // comes on top, as it is kept at full size.
        EXPECT_LE(m.TextureBytes(), source + 3 * kMaxTextureCopyBytes);
        if (c.h == 1 || c.w == 1) {
            // For 8193 x 1 the source takes 24579 bytes, copy and twin 49152 each and level 0
            // 24576, together 147459 or about six times the source. Square copies would exceed the
            // factor many times over.
            EXPECT_LE(m.TextureBytes(), 8 * source);
        }
    }
}

// Bytes of a texture's copies: power-of-two copy, swapped twin, mip levels.
uint64_t CopyBytes(const Material& m) {
    // The source is left out because the model-wide total covers only the copies. A material
    // without an image counts as having no source bytes.
    const TextureImage* s = m.sourceImage;
    return m.TextureBytes() - (s ? uint64_t(s->width) * s->height * 3 : 0);
}

bool IsPowerOfTwo(int n) {
    // Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, while 6 & 5 is 4.
    // Zero would pass that test too, hence the first condition.
    return n > 0 && (n & (n - 1)) == 0;
}

// Three large textures take 160 MB of copies each (a 4096 x 4096 copy, its
// twin and the mip levels); with six 8193 x 1 ones in the same model, the
// open's post-load pass keeps them within the total bound together, the
// large ones scaled down and still usable, the thin ones untouched.
TEST(TextureMemoryBound, ModelTexturesTogetherStayWithinTheTotal) {
    fakes::PlatformGuard guard;
    MaxTextureSide = 65536;
    PMdoc doc;
    doc.NewModel();
    for (int i = 0; i < 9; ++i) {
        auto m = std::make_unique<Material>();
        // A side of 2100 rounds up to 4096. Left alone, the three large textures would need about
        // 480 MB of copies between them.
        ASSERT_TRUE(i < 3 ? m->SetTextureImage(MakeImage(2100, 2100))
                          : m->SetTextureImage(MakeImage(8193, 1)));
        doc.model->materials.push_back(std::move(m));
    }
    // Runs once all materials are in the model, because the total is shared among them. The mip
    // levels are built only afterwards, so the fitting has to leave room for them.
    doc.PrepareModel();
    uint64_t total = 0;
    for (size_t i = 0; i < doc.model->materials.size(); ++i) {
        SCOPED_TRACE(i);
        Material& m = *doc.model->materials[i];
        ASSERT_TRUE(m.BuildMipmapLevels());
        total += CopyBytes(m);
        const TextureImage& copy = *m.powerOfTwoImage;
        ASSERT_NE(copy.pixels, nullptr);
        ASSERT_NE(m.swappedPixels, nullptr);
        EXPECT_TRUE(IsPowerOfTwo(copy.width) && IsPowerOfTwo(copy.height));
        if (i < 3) {
            EXPECT_GE(copy.width, 2048);
            EXPECT_GE(copy.height, 2048);
            // Strictly smaller than the full copy, which proves that the pass scaled it, while the
            // checks above keep each side at 2048 or more.
            EXPECT_LT(uint64_t(copy.width) * copy.height, uint64_t{4096} * 4096);
            // The copy still shows the whole source: its corner and its
            // middle (1050 wraps to 26).
            EXPECT_EQ(PixelAt(copy, 0, 0), (std::array<int, 3>{0, 0, 200}));
            EXPECT_EQ(PixelAt(copy, copy.width / 2, copy.height / 2),
                      (std::array<int, 3>{26, 26, 200}));
        } else {
            EXPECT_EQ(copy.width, 16384);
            EXPECT_EQ(copy.height, 1);
        }
    }
    EXPECT_LE(total, kMaxModelTextureCopyBytes);
}

// However many textures a model has, no copy is scaled below the floor.
TEST(TextureMemoryBound, CopiesKeepTheirFloor) {
    fakes::PlatformGuard guard;
    Model3D model;
    for (int i = 0; i < 4; ++i) {
        model.materials.push_back(std::make_unique<Material>());
        ASSERT_TRUE(model.materials.back()->SetTextureImage(MakeImage(300, 300)));
    }
    model.materials.push_back(std::make_unique<Material>());  // without texture
    // With a total of 0 every copy falls to its floor, here 128 x 128 instead of the 512 x 512
    // that 300 pixels would round up to. The call still succeeds, and the material without a
    // texture does not disturb it.
    EXPECT_TRUE(model.FitTextureCopies(0));
    for (size_t i = 0; i < 4; ++i) {
        const TextureImage& copy = *model.materials[i]->powerOfTwoImage;
        EXPECT_EQ(copy.width, 128);
        EXPECT_EQ(copy.height, 128);
        EXPECT_GE(model.materials[i]->copyBound, kMinTextureCopyBytes);
    }
    // A larger total gives the copies back their full size.
    EXPECT_TRUE(model.FitTextureCopies());
    EXPECT_EQ(model.materials[0]->powerOfTwoImage->width, 512);
}

TEST(TextureMemoryBound, WideFileLoadsWithoutAMessage) {
    TempDir dir;
    const std::string wide =
        dir.Write("wide.tga", TgaBytes(2, 16385, 1, 24, std::vector<uint8_t>(16385 * 3, 5)));
    fakes::PlatformGuard guard;
    Material m;
    m.LoadTextureFile(wide);
    ASSERT_NE(m.sourceImage, nullptr);
    // The width is cut to the largest texture side in force here, while the height is treated by
    // itself and stays 1. With 16385 pixels the file is far below the 50000 limit, so nothing is
    // announced.
    EXPECT_EQ(m.powerOfTwoImage->width, 1024);
    EXPECT_EQ(m.powerOfTwoImage->height, 1);
    EXPECT_TRUE(guard.messages.shown.empty());
}

TEST(TextureImage, AllocateRefusesBeyondTheBound) {
    TextureImage image;
    // The raster would need 3 * 2^30 bytes, which does not even fit a signed 32-bit int. A refusal
    // leaves the image empty but usable, as the last Allocate shows.
    EXPECT_FALSE(image.Allocate(32768, 32768));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_FALSE(image.Allocate(0, 5));
    EXPECT_TRUE(image.Allocate(2, 3));
    EXPECT_EQ(image.width, 2);
}

// ------------------------------------------------------- halving and mips

TEST(HalveImage, AveragesTwoByTwoBlocks) {
    TextureImage src;
    ASSERT_TRUE(src.Allocate(4, 2));
    // Red of the left block 1, 2, 3, 5 (sum 11, shifted: 2); green 255 each.
    const uint8_t pixels[] = {1, 255, 0, 2, 255, 0, 10, 0, 0, 10, 0, 0,
                              3, 255, 0, 5, 255, 0, 10, 0, 0, 14, 0, 0};
    std::memcpy(src.pixels, pixels, sizeof pixels);
    TextureImage dst;
    HalveImage(src, dst);
    ASSERT_EQ(dst.width, 2);
    ASSERT_EQ(dst.height, 1);
    // Four greens of 255 add up to 1020, so the sum needs more than a byte: wrapped to 252 it
    // would give 63 instead of 255.
    EXPECT_EQ(PixelAt(dst, 0, 0), (std::array<int, 3>{2, 255, 0}));
    // Reds 10, 10, 10 and 14 add up to 44, and a quarter of that is 11.
    EXPECT_EQ(PixelAt(dst, 1, 0), (std::array<int, 3>{11, 0, 0}));
}

TEST(HalveImage, OneByEightAllocatesNothing) {
    std::unique_ptr<TextureImage> src(MakeImage(1, 8));
    TextureImage dst;
    // Half of a width of 1 is 0, so there is no pixel to write and the destination stays empty.
    // This is also what ends a chain of mip levels.
    HalveImage(*src, dst);
    EXPECT_EQ(dst.pixels, nullptr);
    EXPECT_EQ(dst.width, 0);
    EXPECT_EQ(dst.height, 0);
}

TEST(MipLevels, Table) {
    // The count is the index of the last level, so 4 x 4 with levels 2 x 2 and 1 x 1 has count 1.
    // A power-of-two image starts at half its size, while 3 x 3 starts at 4 x 4. 8 x 2 stops after
    // 4 x 1, as its height cannot be halved again. 1024 x 1024 stops at 4 x 4 because the eight
    // slots are used up.
    const struct {
        int w, h, maxSide;
        int count;
        std::vector<int> sides;  // width, height of levels 0..count
    } cases[] = {
        {4, 4, 1024, 1, {2, 2, 1, 1}},
        {3, 3, 1024, 2, {4, 4, 2, 2, 1, 1}},
        // Level 0 is not capped by the largest texture side.
        {3, 2, 2, 1, {4, 2, 2, 1}},
        {8, 2, 1024, 0, {4, 1}},
        {1, 8, 1024, 0, {0, 0}},
        {1024, 1024, 1024, 7, {512, 512, 256, 256, 128, 128, 64, 64, 32, 32, 16, 16, 8, 8, 4, 4}},
    };
    for (const auto& c : cases) {
        fakes::PlatformGuard guard;
        MaxTextureSide = c.maxSide;
        Material m;
        ASSERT_TRUE(m.SetTextureImage(MakeImage(c.w, c.h)));
        m.mipLevelCount = 5;  // stale value from an earlier build
        EXPECT_TRUE(m.BuildMipmapLevels()) << c.w << "x" << c.h;
        EXPECT_EQ(m.mipLevelCount, c.count) << c.w << "x" << c.h;
        // All eight slots hold an image object after a build, even those not used. An unused level
        // is recognised by its null pixels, and for 1 x 8 that includes level 0 despite the count
        // of 0.
        for (int i = 0; i < 8; ++i) ASSERT_NE(m.mipLevels[i], nullptr);
        std::vector<int> sides;
        for (int i = 0; i <= c.count; ++i) {
            sides.push_back(m.mipLevels[i]->width);
            sides.push_back(m.mipLevels[i]->height);
        }
        EXPECT_EQ(sides, c.sides) << c.w << "x" << c.h;
        for (int i = c.count + 1; i < 8; ++i) EXPECT_EQ(m.mipLevels[i]->pixels, nullptr);
    }
}

// ---------------------------------------------------------------- colours

TEST(MaterialColours, DefaultsAndSetters) {
    Material m;
    EXPECT_EQ(m.ambient[3], 0.8f);
    EXPECT_EQ(m.emission[0], 0.0f);
    EXPECT_EQ(m.textureName, -1);
    EXPECT_EQ(m.workingInt, -1);

    float params[17];
    // Every entry has a different value, so a block read from the wrong offset is noticed.
    for (int i = 0; i < 17; ++i) params[i] = 0.05f * static_cast<float>(i);
    m.SetParameters(params);
    for (int i = 0; i < 4; ++i) {
        // The 17 values are four blocks of four, ambient, diffuse, emission and specular, followed
        // by the shininess at index 16.
        EXPECT_EQ(m.ambient[i], params[i]);
        EXPECT_EQ(m.diffuse[i], params[4 + i]);
        EXPECT_EQ(m.emission[i], params[8 + i]);
        EXPECT_EQ(m.specular[i], params[12 + i]);
    }
    EXPECT_EQ(m.shininess, params[16]);
    // The display colour is not among the parameters; SetParameters takes it from the first three
    // diffuse values.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.displayColor[i], m.diffuse[i]);

    m.SetColor(0.9f, 0.5f, 0.1f);
    const float rgb[3] = {0.9f, 0.5f, 0.1f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.ambient[i], rgb[i]);
        EXPECT_EQ(m.diffuse[i], rgb[i]);
        EXPECT_EQ(m.displayColor[i], rgb[i]);
        EXPECT_EQ(m.emission[i], params[8 + i]);
        EXPECT_EQ(m.specular[i], params[12 + i]);
    }
    // SetColor replaces only red, green and blue, so the fourth values set through SetParameters
    // remain.
    EXPECT_EQ(m.ambient[3], params[3]);
    EXPECT_EQ(m.diffuse[3], params[7]);
    EXPECT_EQ(m.shininess, params[16]);
}

TEST(MaterialColours, CopyFromDeepCopiesTheTextureButNotThePaths) {
    fakes::PlatformGuard guard;
    Material source;
    float params[17];
    for (int i = 0; i < 17; ++i) params[i] = 0.01f * static_cast<float>(i + 1);
    source.SetParameters(params);
    // Made different from the diffuse red of 0.05, to show that the field itself is copied and not
    // derived again from the diffuse colour.
    source.displayColor[0] = 0.33f;
    source.name = "wood";
    source.thirdString = "third";
    source.listIndex = 4;
    GiveTexture(source, "wood.png");

    Material copy;
    copy.texturePath = "mine.png";
    copy.CopyFrom(source);
    EXPECT_EQ(0, std::memcmp(copy.ambient, source.ambient, sizeof copy.ambient));
    EXPECT_EQ(copy.shininess, source.shininess);
    EXPECT_EQ(copy.displayColor[0], 0.33f);
    EXPECT_EQ(copy.name, "wood");
    EXPECT_EQ(copy.texturePath, "mine.png");
    EXPECT_EQ(copy.thirdString, "");
    EXPECT_EQ(copy.listIndex, 0);
    // The GL name must not be shared: each material releases its own in its destructor, so a
    // copied name would be released twice.
    EXPECT_EQ(copy.textureName, -1);
    ASSERT_NE(copy.sourceImage, nullptr);
    EXPECT_NE(copy.sourceImage, source.sourceImage);
    // Separate pixel buffers let either material replace or free its texture without touching the
    // other.
    EXPECT_NE(copy.sourceImage->pixels, source.sourceImage->pixels);
    EXPECT_EQ(0, std::memcmp(copy.sourceImage->pixels, source.sourceImage->pixels, 5 * 3 * 3));
    // The copy has its own power-of-two image as well, with the width of 5 rounded up to 8.
    EXPECT_EQ(copy.powerOfTwoImage->width, 8);

    // Without a source image the copy keeps its own texture.
    Material plain;
    plain.name = "plain";
    copy.CopyFrom(plain);
    EXPECT_EQ(copy.name, "plain");
    EXPECT_NE(copy.sourceImage, nullptr);

    Material colours;
    // Takes over the colour values alone; the name and the texture of the source stay behind.
    colours.CopyColors(source);
    EXPECT_EQ(0, std::memcmp(colours.specular, source.specular, sizeof colours.specular));
    EXPECT_EQ(colours.displayColor[0], 0.33f);
    EXPECT_EQ(colours.name, "");
    EXPECT_EQ(colours.sourceImage, nullptr);
}

// ---------------------------------------------------------------- OpenGL

class RecordingGl : public fakes::CountingGl {
  public:
    // The last call's values in argument order, as one flat list: 3 display, 16 from the four
    // blocks and the shininess, 20 in all.
    std::vector<float> applied;
    void ApplyMaterial(const float* display, const float* ambient, const float* diffuse,
                       const float* specular, const float* emission, float shininess) override {
        // assign drops the values of an earlier call, so the list does not grow from one call to
        // the next.
        applied.assign(display, display + 3);
        for (const float* block : {ambient, diffuse, specular, emission})
            applied.insert(applied.end(), block, block + 4);
        applied.push_back(shininess);
    }
};

TEST(GlTexture, CreateReleaseAndFilterSetting) {
    fakes::PlatformGuard guard;
    {
        Material m;
        m.CreateGLTexture();  // no texture yet: nothing made
        EXPECT_EQ(m.textureName, -1);
        ASSERT_TRUE(m.SetTextureImage(MakeImage(3, 3)));
        m.CreateGLTexture();
        EXPECT_EQ(m.textureName, 1);
        // The smoothing option is read when the texture is made, so a change takes effect only
        // with the next CreateGLTexture.
        options().bTextureSmooth = 0;
        m.CreateGLTexture();  // the old name goes first
        EXPECT_EQ(m.textureName, 2);
        EXPECT_EQ(guard.gl.smoothFlags, (std::vector<bool>{true, false}));
        EXPECT_EQ(guard.gl.released, (std::vector<int>{1}));
        m.ReleaseGLTexture();
        EXPECT_EQ(m.textureName, -1);
        // Releasing again without a name does nothing; the list of released names below would
        // otherwise be longer.
        m.ReleaseGLTexture();
        EXPECT_EQ(guard.gl.released, (std::vector<int>{1, 2}));
        // Makes name 3 and leaves it alive, so that the end of the block tests the release in the
        // destructor.
        m.CreateGLTexture();
        EXPECT_EQ(guard.gl.live, 1);
    }
    // The destructor released the last name.
    EXPECT_EQ(guard.gl.live, 0);
    EXPECT_EQ(guard.gl.released, (std::vector<int>{1, 2, 3}));

    Material freed;
    GiveTexture(freed, "a.png");
    // Frees the GL name along with the images and the path, so the material is back to having no
    // texture.
    freed.FreeTextureImages();
    EXPECT_EQ(freed.textureName, -1);
    EXPECT_EQ(freed.texturePath, "");
    EXPECT_EQ(freed.sourceImage, nullptr);
    EXPECT_EQ(guard.gl.live, 0);
}

TEST(GlTexture, NoGlServiceMeansNoTexture) {
    fakes::PlatformGuard guard;
    platform::SetGlTextures(nullptr);
    Material m;
    // The images in memory do not depend on the GL service and are built without it.
    ASSERT_TRUE(m.SetTextureImage(MakeImage(2, 2)));
    m.CreateGLTexture();
    EXPECT_EQ(m.textureName, -1);
    m.ApplyGL();  // nothing to call, and no crash
}

TEST(GlTexture, ApplyGLPassesTheColourBlock) {
    fakes::PlatformGuard guard;
    RecordingGl gl;
    platform::SetGlTextures(&gl);
    Material m;
    float params[17];
    // Each value equals its index, so the expected list can be read as positions in the parameter
    // array.
    for (int i = 0; i < 17; ++i) params[i] = static_cast<float>(i);
    m.SetParameters(params);
    m.ApplyGL();
    // Display colour, ambient, diffuse, specular, emission, shininess.
    const std::vector<float> expected = {4, 5,  6,  0,  1,  2, 3, 4,  5,  6,
                                         7, 12, 13, 14, 15, 8, 9, 10, 11, 16};
    // Specular (12 to 15) comes before emission (8 to 11) here, the reverse of their order in the
    // parameters. The leading 4, 5, 6 is the display colour taken from diffuse.
    EXPECT_EQ(gl.applied, expected);
    // Unhooks the recorder before it goes out of scope, so that no pointer to it remains in the
    // platform.
    platform::SetGlTextures(nullptr);
}

}  // namespace

/*
 * Pins down the conversions between Windows code pages and UTF-8, in a strict and a lossy form.
 * The strict functions return false and leave the output empty when a byte or character has no
 * counterpart, while the lossy ones put a replacement in its place and carry on. Table-driven
 * cases feed both directions, and further tests cover which code pages are accepted, which bytes
 * open a two-byte character, UTF-8 validation, and the choice between UTF-8 and CP932 for model
 * text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"

namespace {

using platform::CodePageToUtf8;
using platform::CodePageToUtf8Lossy;
using platform::Utf8ToCodePage;
using platform::Utf8ToCodePageLossy;

// The same text in both encodings. A pair belongs here only if it maps one to one, since each side
// must produce exactly the other.
struct RoundTrip {
    int codePage;
    std::string bytes;
    std::string utf8;
};

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, ConvertsBothWays) {
    const RoundTrip& c = GetParam();
    // Shared by both conversions, so the second starts with the first one's result in it and must
    // replace it, not append to it.
    std::string out;
    ASSERT_TRUE(CodePageToUtf8(c.codePage, c.bytes, out));
    EXPECT_EQ(out, c.utf8);
    ASSERT_TRUE(Utf8ToCodePage(c.codePage, c.utf8, out));
    EXPECT_EQ(out, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageRoundTrip,
    ::testing::Values(
        RoundTrip{932, "\x83\x65\x83\x58\x83\x67", "テスト"},
        // Windows extensions that plain Shift_JIS refuses: NEC circled digit.
        RoundTrip{932, "\x87\x40", "①"},
        // Paths: 0x5C is the backslash and 0x8160 the full-width tilde in CP932.
        RoundTrip{932, "C:\\tex\\a.png", "C:\\tex\\a.png"}, RoundTrip{932, "\x81\x60", "～"},
        RoundTrip{932, "\xB1\xB2", "ｱｲ"},  // half-width katakana, one byte each
        RoundTrip{936, "\xD6\xD0\xCE\xC4", "中文"}, RoundTrip{949, "\xC7\xD1\xB1\xDB", "한글"},
        RoundTrip{950, "\xA4\xA4\xA4\xE5", "中文"}, RoundTrip{1252, "caf\xE9 \x80", "café €"},
        RoundTrip{1251, "\xCF\xF0\xE8", "При"}, RoundTrip{65001, "テスト", "テスト"},
        RoundTrip{932, "", ""}));

// The input is code page bytes in the decoding test and UTF-8 in the encoding test; the reason is
// printed only when a check fails.
struct Refused {
    int codePage;
    std::string input;
    const char* why;
};

TEST(CodePage, InvalidBytesAreFailures) {
    const Refused cases[] = {
        {932, "ab\x83", "lead byte cut off at the end"},
        {932, "\x83\x20", "lead byte with a trail byte out of range"},
        {1252, "a\x81", "byte with no character in CP1252"},
        {936, "\xD6", "lone GBK lead byte"},
        {65001, "\xC0\xAF", "overlong UTF-8"},
        {65001, "\xED\xA0\x80", "UTF-8 surrogate"},
        {65001, "\xE3\x83", "truncated UTF-8"},
    };
    for (const Refused& c : cases) {
        // Filled beforehand so that the empty check proves the function clears it. For "ab\x83"
        // the two good letters must not be left behind either.
        std::string out = "stale";
        EXPECT_FALSE(CodePageToUtf8(c.codePage, c.input, out)) << c.why;
        EXPECT_TRUE(out.empty()) << c.why;
    }
}

TEST(CodePage, UnencodableCharactersAreFailures) {
    const Refused cases[] = {
        {932, "price €5", "no euro sign in CP932"},
        {932, "我们", "simplified Chinese outside JIS"},
        {932, "😀", "outside the BMP"},
        {1252, "テ", "Japanese in a Latin code page"},
        {932, "\xE3\x83", "invalid UTF-8 input"},
        {1252, "\xED\xA0\x80", "surrogate in UTF-8 input"},
    };
    for (const Refused& c : cases) {
        std::string out = "stale";
        EXPECT_FALSE(Utf8ToCodePage(c.codePage, c.input, out)) << c.why;
        EXPECT_TRUE(out.empty()) << c.why;
    }
}

// Every code page iconv has a table for; never the UTF-16 and UTF-32 ones,
// whose zero bytes a string ending at a zero byte cannot carry.
TEST(CodePage, EveryCodePageIconvKnowsIsAccepted) {
    for (int cp : {932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 65001,
                   437, 850, 866, 874, 1361, 20127, 20866, 20932, 28591, 28605, 50220, 51932,
                   54936, 65000, 10000})
        EXPECT_TRUE(platform::IsSupportedCodePage(cp)) << cp;
    // 1249 and 1259 sit just outside the 1250 to 1258 run. A refused code page fails even for
    // plain ASCII, which would need no table.
    for (int cp : {0, 1200, 1201, 12000, 1249, 1259, 99999, -1}) {
        EXPECT_FALSE(platform::IsSupportedCodePage(cp)) << cp;
        std::string out;
        EXPECT_FALSE(CodePageToUtf8(cp, "abc", out)) << cp;
        EXPECT_FALSE(Utf8ToCodePage(cp, "abc", out)) << cp;
    }
}

TEST(CodePage, LossyDecodingReplacesInvalidSequences) {
    // The literals are split because a hex escape swallows every hex digit after it: unsplit, \x65
    // would run on into "ab".
    EXPECT_EQ(CodePageToUtf8Lossy(932,
                                  "\x83\x65"
                                  "ab\x83"),
              "テab\xEF\xBF\xBD");
    // Only the lead byte is replaced. The space after it is no valid trail byte, so it is read
    // again as a character of its own.
    EXPECT_EQ(CodePageToUtf8Lossy(932, "\x83\x20x"), "\xEF\xBF\xBD x");
    EXPECT_EQ(CodePageToUtf8Lossy(1252,
                                  "a\x81"
                                  "b"),
              "a\xEF\xBF\xBD"
              "b");
    // An overlong pair yields two replacements, one for each byte.
    EXPECT_EQ(CodePageToUtf8Lossy(65001,
                                  "a\xC0\xAF"
                                  "b"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    // A code page we refuse still gives text rather than nothing.
    EXPECT_EQ(CodePageToUtf8Lossy(1249, "ok\xFF"), "ok\xEF\xBF\xBD");
    // Code pages beyond the Windows ANSI ones decode too.
    EXPECT_EQ(CodePageToUtf8Lossy(437, "\x94\xE1\xAB"), "\xC3\xB6\xC3\x9F\xC2\xBD");
    EXPECT_EQ(CodePageToUtf8Lossy(874, "\xA1"), "ก");
}

TEST(CodePage, LossyEncodingReplacesWhatTheCodePageLacks) {
    // One question mark per character, not per byte: the emoji takes four bytes in UTF-8 but
    // leaves a single mark.
    EXPECT_EQ(Utf8ToCodePageLossy(932, "a€テ😀b"), "a?\x83\x65?b");
    EXPECT_EQ(Utf8ToCodePageLossy(932, "a\xE3\x83"), "a??");  // one per invalid byte
    EXPECT_EQ(Utf8ToCodePageLossy(1252, "café テ"), "caf\xE9 ?");
    EXPECT_EQ(Utf8ToCodePageLossy(437, "aテb"), "a?b");
}

// 5000 characters make 10000 bytes in CP932 and 15000 in UTF-8. Three-byte characters do not
// divide a power-of-two buffer evenly, so one would straddle its end.
TEST(CodePage, LongTextCrossesTheConversionBuffer) {
    std::string sjis, utf8;
    for (int i = 0; i < 5000; ++i) {
        sjis += "\x83\x65";
        utf8 += "テ";
    }
    std::string out;
    ASSERT_TRUE(CodePageToUtf8(932, sjis, out));
    EXPECT_EQ(out, utf8);
    ASSERT_TRUE(Utf8ToCodePage(932, utf8, out));
    EXPECT_EQ(out, sjis);
    // A lone lead byte after all the valid text adds one replacement at the end and costs nothing
    // before it.
    EXPECT_EQ(CodePageToUtf8Lossy(932, sjis + "\x83"), utf8 + "\xEF\xBF\xBD");
}

TEST(CodePage, DbcsLeadBytes) {
    // The CP932 rows probe both sides of each range edge: 0x81 to 0x9F and 0xE0 to 0xFC lead,
    // while the half-width katakana between them are single bytes. 0xE3 opens a three-byte UTF-8
    // sequence, yet 65001 has no lead bytes in this sense.
    struct Case {
        int codePage;
        uint8_t byte;
        bool lead;
    };
    const Case cases[] = {
        {932, 0x80, false}, {932, 0x81, true},   {932, 0x9F, true},    {932, 0xA0, false},
        {932, 0xB1, false}, {932, 0xDF, false},  {932, 0xE0, true},    {932, 0xFC, true},
        {932, 0xFD, false}, {932, 0x5C, false},  {936, 0x80, false},   {936, 0x81, true},
        {936, 0xFE, true},  {936, 0xFF, false},  {949, 0xB0, true},    {950, 0xA4, true},
        {950, 0x41, false}, {1252, 0x81, false}, {65001, 0xE3, false}, {437, 0x81, false},
    };
    // The byte is cast to int because a uint8_t would be streamed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(platform::IsDBCSLeadByte(c.codePage, c.byte), c.lead)
            << c.codePage << " " << int(c.byte);
}

TEST(CodePage, ModelTextIsUtf8OnlyWhenValidAndNotAscii) {
    using platform::ModelTextToUtf8;
    EXPECT_EQ(ModelTextToUtf8("obj\\1"), "obj\\1");
    EXPECT_EQ(ModelTextToUtf8("テスト"), "テスト");                    // valid UTF-8 stays
    // 0x83 can only continue a UTF-8 sequence, not start one, so the text fails validation and is
    // decoded as CP932.
    EXPECT_EQ(ModelTextToUtf8("\x83\x65\x83\x58\x83\x67"), "テスト");  // CP932
    EXPECT_EQ(ModelTextToUtf8("\x87\x40"), "①");
    EXPECT_EQ(ModelTextToUtf8("a\x83"), "a\xEF\xBF\xBD");  // never fails
    EXPECT_EQ(ModelTextToUtf8(""), "");
    EXPECT_EQ(platform::kAnsiCodePage, 932);
}

TEST(CodePage, Utf8Validation) {
    EXPECT_TRUE(platform::IsValidUtf8("abc テスト 😀"));
    // The highest code point and, on the next line, the first value past it, which differ only
    // from the second byte on.
    EXPECT_TRUE(platform::IsValidUtf8("\xF4\x8F\xBF\xBF"));   // U+10FFFF
    EXPECT_FALSE(platform::IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
    EXPECT_FALSE(platform::IsValidUtf8("\xE0\x80\x80"));      // overlong
    // A continuation byte with no lead before it; 0xFF, next, occurs nowhere in UTF-8.
    EXPECT_FALSE(platform::IsValidUtf8("\x80"));
    EXPECT_FALSE(platform::IsValidUtf8("\xFF"));
}

}  // namespace

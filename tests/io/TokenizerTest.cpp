/*
 * Checks how text is cut into tokens, first one string at a time with io::StringSeparator, then
 * line by line with io::FileStringSeparator and io::AsciiFileString. Split and ReadLine both
 * return the token count and replace the tokens of the call before, so a line's checks must come
 * before the next read. The two line readers agree on LF, CRLF and CR, but part ways when a CP932
 * lead byte stands right before LF.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/Tokenizer.h"

namespace {

// Copies the tokens into strings so that a whole line compares at once. A count of -1, at the end
// of the text, gives the same empty vector as a blank line; only the count tells them apart.
std::vector<std::string> Tokens(const io::StringSeparator& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.count(); ++i) out.emplace_back(t.Token(i));
    return out;
}

using V = std::vector<std::string>;

struct SplitCase {
    std::string text;
    V tokens;
    const char* why;
};

TEST(TokenizerTest, SplitTable) {
    // 0x95 0x5B is a CP932 character whose trail byte is '['; 0x82 0x7B one
    // whose trail byte is '{'; 0x81 0x40 the double-width blank.
    const std::string sjisBracket = "\x95\x5B\x82\x7B";
    // An expected {""} is one empty token, while {} is none. The NUL case passes its length, since
    // a plain literal would stop at "a". The literal "a\x81\x40" "b" is in two pieces because a
    // hex escape would otherwise take the b as a further digit.
    const SplitCase cases[] = {
        {"Object \"my obj\" {", {"Object", "my obj", "{"}, "quoted name with its blank"},
        {"col(1.0 0.5 0 1)", {"col", "(", "1.0", "0.5", "0", "1", ")"}, "brackets split"},
        {"a=b;c", {"a", "=", "b", ";", "c"}, "= and ; are tokens"},
        {"x,y:z[1]{}", {"x", ",", "y", ":", "z", "[", "1", "]", "{", "}"}, "all separators"},
        {"\"\"", {""}, "empty quotes give one empty token"},
        {"tex(\"\")", {"tex", "(", "", ")"}, "empty quoted value"},
        {"\"a (b)\"", {"a (b)"}, "separators inside quotes stay"},
        {"ab\"cd\"ef", {"ab", "cd", "ef"}, "a quote splits a word"},
        {"\"open end", {"open end"}, "unterminated quote runs to the end"},
        {"\"", {}, "a lone quote gives nothing"},
        {"  \t a \t b  ", {"a", "b"}, "runs of blanks give no empty tokens"},
        {"", {}, "empty line"},
        {sjisBracket + " x", {sjisBracket, "x"}, "trail bytes [ and { stay in the word"},
        {"\"\x95\x22\" z", {"\x95\x22", "z"}, "a trail byte equal to the quote does not end it"},
        {"a\x81\x40" "b", {"a\x81\x40" "b"}, "double-width blank is no separator"},
        {"ab\x95", {"ab"}, "a lead byte at the end ends the text"},
        {std::string("a\0b", 3), {"a"}, "NUL ends the text"},
        {"a b\rc", {"a", "b"}, "CR ends the text"},
        {"a b\nc", {"a", "b"}, "LF ends the text"},
        {"\x01\x7f\xa0", {"\x01\x7f\xa0"}, "other bytes are word bytes"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.why);
        io::StringSeparator t;
        EXPECT_EQ(t.Split(c.text), static_cast<int>(c.tokens.size()));
        EXPECT_EQ(Tokens(t), c.tokens);
    }
}

TEST(TokenizerTest, KeywordsAndNumbers) {
    io::StringSeparator t;
    ASSERT_EQ(t.Split("OBJECT \"x\" {"), 3);
    // The number is the least count of tokens the line must have, not an exact one: three tokens
    // satisfy 2 and 3 but not 4. Case is ignored, yet the whole first token must match, so "Obj"
    // fails.
    EXPECT_TRUE(t.IsKeyword("object", 2));
    EXPECT_TRUE(t.IsKeyword("Object", 3));
    EXPECT_FALSE(t.IsKeyword("Object", 4));  // fewer tokens than asked
    EXPECT_FALSE(t.IsKeyword("Obj", 1));
    EXPECT_TRUE(t.TokenIs(2, "{"));
    EXPECT_FALSE(t.TokenIs(3, "{"));
    EXPECT_FALSE(t.TokenIs(-1, "{"));

    ASSERT_EQ(t.Split("12 -3.5e2 99999999999 -99999999999 abc 0x10"), 6);
    EXPECT_EQ(t.GetInt(0), 12);
    EXPECT_DOUBLE_EQ(t.GetDouble(1), -350.0);
    EXPECT_EQ(t.GetInt(2), 2147483647);  // clamped, no overflow
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type.
    EXPECT_EQ(t.GetInt(3), -2147483647 - 1);
    // Zero stands for a word that is no number as well as for a missing token, so a caller who
    // must tell these from a real 0 has to look at the token or the count.
    EXPECT_EQ(t.GetInt(4), 0);
    // Reading stops at the point of "-3.5e2", whereas GetDouble takes the exponent too and gives
    // -350.
    EXPECT_EQ(t.GetInt(1), -3);  // as atoi
    EXPECT_EQ(t.GetInt(6), 0);   // past the last token
    EXPECT_EQ(t.GetDouble(6), 0.0);
    EXPECT_EQ(t.GetInt(-1), 0);
}

TEST(TokenizerTest, LineEndsAllAlike) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        const std::string text = std::string("a {") + end + end + "\"b c\" 1" + end + "}";
        io::AsciiFileString ascii(text);
        io::FileStringSeparator plain(text);
        // The cast gives both pointers one type, without which the braced list could not be
        // deduced.
        for (io::FileStringSeparator* r : {static_cast<io::FileStringSeparator*>(&ascii), &plain}) {
            EXPECT_EQ(r->ReadLine(), 2);
            EXPECT_EQ(Tokens(*r), (V{"a", "{"}));
            // A blank line gives 0 and the end gives -1, so a reading loop must stop on a negative
            // result, not on 0. With CRLF, the two pairs here make one blank line, not three. The
            // last line has no line end and is still read.
            EXPECT_EQ(r->ReadLine(), 0);  // the empty line
            EXPECT_EQ(r->ReadLine(), 2);
            EXPECT_EQ(Tokens(*r), (V{"b c", "1"}));
            EXPECT_EQ(r->ReadLine(), 1);
            EXPECT_EQ(r->ReadLine(), -1);
            EXPECT_EQ(r->count(), -1);
            EXPECT_EQ(r->ReadLine(), -1);
        }
    }
}

TEST(TokenizerTest, LongLineIsOneLine) {
    // 20,000 bytes: far past any fixed line buffer.
    std::string line;
    int words = 0;
    while (line.size() < 20000) {
        line += "w" + std::to_string(words++) + " ";
    }
    // The words first reach 20,004 bytes; the cut leaves "w3" of "w3518" as the last of 3519
    // tokens.
    line.resize(20000);
    if (line.back() == ' ') line.back() = 'x';
    io::StringSeparator split;
    const int expected = split.Split(line);
    ASSERT_GT(expected, 2000);
    const std::string text = line + "\nnext\n";
    io::AsciiFileString t(text);
    EXPECT_EQ(t.ReadLine(), expected);
    // Equal last tokens show that the line was read to its final byte, and the next read gives
    // "next" rather than a leftover piece.
    EXPECT_EQ(t.Last(), split.Last());
    EXPECT_EQ(t.ReadLine(), 1);
    EXPECT_EQ(t.Token(0), "next");
}

TEST(TokenizerTest, TrailByteNeverEndsALineOfThePlainReader) {
    // A lead byte before LF takes the LF with it in the lead-byte-aware reader
    // (the line runs on); the other reader ends the line there.
    const std::string text = "a\x81\nb\nc";
    io::FileStringSeparator plain(text);
    // The bytes 0x81 and LF count as one character, so "a" and "b" end up in a single token.
    EXPECT_EQ(plain.ReadLine(), 1);
    EXPECT_EQ(plain.Token(0), "a\x81\nb");
    EXPECT_EQ(plain.ReadLine(), 1);
    EXPECT_EQ(plain.Token(0), "c");
    io::AsciiFileString ascii(text);
    EXPECT_EQ(ascii.ReadLine(), 1);
    // The line ends at LF, which leaves 0x81 as its last byte; a lead byte there ends the text, so
    // it is missing from the token.
    EXPECT_EQ(ascii.Token(0), "a");
    EXPECT_EQ(ascii.ReadLine(), 1);
    EXPECT_EQ(ascii.Token(0), "b");
}

}  // namespace

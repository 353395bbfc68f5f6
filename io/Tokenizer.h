#pragma once
// Cuts lines of multibyte text (ANSI or double-byte code page) into tokens:
// plain words, the one-character punctuation tokens ( ) , : ; = [ ] { } and
// double-quoted strings (without their quotes). Tokens stay byte strings in
// the file's code page; nothing is converted here.
//
// Every token is a piece of the line it came from, so tokens are views into
// that line: they stay valid until the next line is read (or the text the
// reader works on goes away). A lead byte of the code page takes its trail
// byte with it, so a trail byte equal to a separator, a quote or a blank
// never acts as one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

namespace io {

// Byte-wise comparison with the letters A to Z folded, as the C runtime's
// case-insensitive comparison in the "C" locale.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

class StringSeparator {
  public:
    // `codePage` decides which bytes are lead bytes of a two-byte character.
    explicit StringSeparator(int codePage = platform::kAnsiCodePage);
    virtual ~StringSeparator() = default;
    StringSeparator(const StringSeparator&) = delete;
    StringSeparator& operator=(const StringSeparator&) = delete;

    // Splits one line and keeps a copy of it; returns the token count. NUL,
    // LF and CR end the text.
    int Split(std::string_view text);

    // Tokens of the current line; -1 once a file reader has met the end.
    int count() const { return count_; }
    std::string_view Token(int64_t index) const;
    std::string_view Last() const { return Token(int64_t(count_) - 1); }

    // True when there are at least `minTokens` tokens and token 0 is `word`
    // ignoring the case of A to Z.
    bool IsKeyword(std::string_view word, int minTokens) const;
    // True when the token exists and is `word` ignoring the case of A to Z.
    bool TokenIs(int64_t index, std::string_view word) const;
    // The token as an integer (clamped to the int range) or a double; 0 for
    // an index outside the tokens or a token that is no number.
    int GetInt(int64_t index) const;
    double GetDouble(int64_t index) const;

    static bool IsSeparator(unsigned char c);

  protected:
    // Splits a line that stays valid as long as its tokens are used.
    int SplitInPlace(std::string_view line);
    void SetEnd() {
        count_ = -1;
        tokens_.clear();
    }
    bool IsLead(unsigned char c) const { return leadByte_[c]; }

  private:
    std::vector<std::string_view> tokens_;
    int count_ = 0;
    std::string copy_;  // the line of Split
    bool leadByte_[256];
};

// Reads the lines of a text held in memory (a whole file) and splits them.
// A line ends at LF, at CR LF or at CR alone, or at the end of the text, and
// may be of any length. A lead byte takes the next byte with it, so a trail
// byte never ends a line.
class FileStringSeparator : public StringSeparator {
  public:
    explicit FileStringSeparator(std::string_view text,
                                 int codePage = platform::kAnsiCodePage);

    // Reads and splits the next line: its token count (0 for a line without
    // tokens), or -1 at the end of the text.
    virtual int ReadLine();

    // Position in the text: the start of the next line.
    uint64_t Tell() const { return pos_; }
    uint64_t Size() const { return text_.size(); }
    std::string_view Text() const { return text_; }
    // Moves to `pos` (at most the end of the text).
    void Seek(uint64_t pos);

  protected:
    // Splits the text from the position up to `end` (a line end or the end
    // of the text) and moves past the line end.
    int TakeLine(size_t end);

    std::string_view text_;
    uint64_t pos_ = 0;
};

// As FileStringSeparator, but a line ends at the first LF, CR LF or CR
// whatever byte stands before it (a lead byte does not take a line end with
// it); the lead-byte rule still holds inside the line.
class AsciiFileString : public FileStringSeparator {
  public:
    using FileStringSeparator::FileStringSeparator;
    int ReadLine() override;
};

}  // namespace io

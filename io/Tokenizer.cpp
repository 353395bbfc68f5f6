/*
 * Splits lines of code-page text into tokens and reads such lines from a text in memory. A file
 * reader's ReadLine finds the line end, TakeLine moves the position past it, and SplitInPlace cuts
 * the line into views that the token getters then serve. The lead-byte table, filled once per
 * separator, steers both the search for line ends and the splitting.
 */
#include "io/Tokenizer.h"

#include <algorithm>
#include <cstring>

#include "io/ImportFrame.h"

namespace io {

namespace {

constexpr char kQuote = '"';

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

StringSeparator::StringSeparator(int codePage) {
    for (int c = 0; c < 256; ++c)
        leadByte_[c] = platform::IsDBCSLeadByte(codePage, static_cast<uint8_t>(c));
}

bool StringSeparator::IsSeparator(unsigned char c) {
    switch (c) {
        case '(': case ')': case ',': case ':': case ';':
        case '=': case '[': case ']': case '{': case '}':
            return true;
        default:
            return false;
    }
}

// The copy lets the tokens outlive the caller's text; they last until the next Split replaces it.
int StringSeparator::Split(std::string_view text) {
    copy_.assign(text.data(), text.size());
    return SplitInPlace(copy_);
}

// Example: v=1, "a b" gives the five tokens v, =, 1, the comma and a b. Blanks and separators
// inside quotes are ordinary bytes of the token.
int StringSeparator::SplitInPlace(std::string_view line) {
    tokens_.clear();
    const char* s = line.data();
    const size_t n = line.size();
    bool inQuotes = false;
    size_t start = 0;  // of the token being gathered
    size_t len = 0;    // its length so far (a token is always one piece of the line)
    auto flush = [&] {
        if (len) tokens_.push_back(line.substr(start, len));
        len = 0;
    };
    size_t i = 0;
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (len == 0) start = i;
        if (leadByte_[c]) {
            // The lone lead byte is dropped, but the token gathered before it is still flushed
            // after the loop.
            if (i + 1 >= n) break;  // a lead byte without its trail byte ends the text
            len += 2;
            ++i;
            continue;
        }
        // These end the line even inside quotes; an unclosed string then becomes a token through
        // the last flush, unless it is empty.
        if (c == 0 || c == '\n' || c == '\r') break;
        if (c == ' ' || c == '\t') {
            if (inQuotes) {
                ++len;
            } else {
                flush();
            }
        } else if (c == kQuote) {
            if (inQuotes) {
                // The quoted string is a token even when empty.
                tokens_.push_back(line.substr(start, len));
                len = 0;
                inQuotes = false;
            } else {
                flush();
                inQuotes = true;
            }
            start = i + 1;
        } else if (!inQuotes && IsSeparator(c)) {
            flush();
            tokens_.push_back(line.substr(i, 1));
        } else {
            ++len;
        }
    }
    flush();
    count_ = static_cast<int>(std::min<size_t>(tokens_.size(), INT32_MAX));
    return count_;
}

// An empty result can mean a missing token or an empty quoted string; count() tells them apart.
// After the end of a file, count_ is -1 and every index is out of range.
std::string_view StringSeparator::Token(int64_t index) const {
    if (index < 0 || index >= count_) return {};
    return tokens_[static_cast<size_t>(index)];
}

bool StringSeparator::IsKeyword(std::string_view word, int minTokens) const {
    // The test for count_ > 0 guards tokens_[0] when minTokens is zero or less.
    return count_ >= minTokens && count_ > 0 && EqualsIgnoringAsciiCase(tokens_[0], word);
}

bool StringSeparator::TokenIs(int64_t index, std::string_view word) const {
    return index >= 0 && index < count_ && EqualsIgnoringAsciiCase(tokens_[size_t(index)], word);
}

int StringSeparator::GetInt(int64_t index) const {
    if (index < 0 || index >= count_) return 0;
    return ParseInt(tokens_[size_t(index)]);
}

double StringSeparator::GetDouble(int64_t index) const {
    if (index < 0 || index >= count_) return 0.0;
    return ParseDouble(tokens_[size_t(index)]);
}

// ---------------------------------------------------------------------------

FileStringSeparator::FileStringSeparator(std::string_view text, int codePage)
    : StringSeparator(codePage), text_(text) {}

void FileStringSeparator::Seek(uint64_t pos) {
    // Keeps pos_ within the text, as the substr in TakeLine requires.
    pos_ = std::min<uint64_t>(pos, text_.size());
}

int FileStringSeparator::TakeLine(size_t end) {
    const size_t n = text_.size();
    const size_t start = pos_;
    size_t next = end;
    if (next < n) {
        // CR LF counts as one line end: in "a\r\nb" the end is 1 and the next line starts at 3.
        // Without this, the LF would yield an extra empty line.
        if (text_[next] == '\r' && next + 1 < n && text_[next + 1] == '\n') ++next;
        ++next;
    }
    pos_ = next;
    return SplitInPlace(text_.substr(start, end - start));
}

int FileStringSeparator::ReadLine() {
    const size_t n = text_.size();
    if (pos_ >= n) {
        SetEnd();
        return -1;
    }
    size_t i = pos_;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text_[i]);
        if (c == '\n' || c == '\r') break;
        // A lead byte at the very end steps one past the text, hence the min below.
        i += IsLead(c) ? 2 : 1;
    }
    return TakeLine(std::min(i, n));
}

int AsciiFileString::ReadLine() {
    const size_t n = text_.size();
    if (pos_ >= n) {
        SetEnd();
        return -1;
    }
    // Lead bytes are ignored here. With code page 932, the bytes a, 0x81, LF, b make two lines,
    // "a" and "b", since the splitter drops the stranded 0x81; FileStringSeparator would read them
    // as one line.
    size_t end = pos_;
    while (end < n && text_[end] != '\n' && text_[end] != '\r') ++end;
    return TakeLine(end);
}

}  // namespace io

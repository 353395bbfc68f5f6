/*
 * Checks the table of numbered texts, and that each number found in the program's sources has a
 * text. For the second part the sources are split into tokens, the functions that pass a number on
 * to LoadStr are worked out, and the numbers in their calls are collected. The scan runs once and
 * is shared by the last two tests: one proves that it finds known calls and numbers, the other
 * looks up every number found.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Strings.h"

namespace {

TEST(StringTable, LineBreaksAreRealAndUnknownNumbersEmpty) {
    // "\n" in the table is a real line break.
    EXPECT_EQ(platform::LoadStr(165),
              "面の数が大変多いです(面数:%d)。\n実際の工作が大変になる可能性があります。");
    EXPECT_TRUE(platform::LoadStr(2).empty());
    EXPECT_TRUE(platform::LoadStr(300).empty());  // no text known for it
}

TEST(StringTable, EveryTextIsValidUtf8AndFillsItsPlaceholder) {
    int found = 0;
    // The range goes past 65535, so every 16-bit number is tried, among them the title's 57344.
    for (int id = 0; id < 70000; ++id) {
        const std::string& s = platform::LoadStr(id);
        if (s.empty()) continue;
        ++found;
        EXPECT_TRUE(platform::IsValidUtf8(s)) << id;
        // A backslash followed by the letter n would mean that an escape was left unconverted.
        EXPECT_EQ(s.find("\\n"), std::string::npos) << id;
    }
    // Without a lower bound an empty table would pass, since the loop skips empty texts.
    EXPECT_GE(found, 34);
    char buf[256];
    std::snprintf(buf, sizeof buf, platform::LoadStr(295).c_str(), 50000);
    EXPECT_STREQ(buf,
                 "画像が大きすぎます。\n50000ピクセル四方に収まるようにダウンサンプリングします。");
}

// ------------------------------------------------ string numbers in the code
//
// The program's sources are read as tokens (comments, string and character
// literals dropped). A "string call" is LoadStr or any function or lambda
// that hands its int parameter on to a string call (shell::Str, Format, Tell,
// an `ask` lambda, ...). The first argument of every string call names the
// numbers: integer literals in it (both arms of a ?: too) and named integer
// constants (`constexpr int kStrCancelled = 139;`).

struct Token {
    std::string text;
    // Counted from 1; it ends up in the failure message of the last test.
    int line;
};

bool IsIdentStart(char c) {
    // The cast is needed because isalpha is undefined for negative values, which the bytes of
    // UTF-8 text have where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdent(const std::string& t) {
    return !t.empty() && IsIdentStart(t[0]);
}
// Accepts digits only, so tokens such as 0x10, 1.5 or 5u are not taken for string numbers.
bool IsDecimal(const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::vector<Token> Tokenize(const std::string& src) {
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    const size_t n = src.size();
    // Expects i on the opening quote and leaves it just past the closing one. A backslash skips
    // the character after it, so an escaped quote does not end the literal.
    auto skipQuoted = [&](char quote) {
        for (++i; i < n && src[i] != quote; ++i) {
            if (src[i] == '\\') ++i;
            else if (src[i] == '\n') ++line;
        }
        ++i;
    };
    while (i < n) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (src.compare(i, 2, "//") == 0) {
            while (i < n && src[i] != '\n') ++i;
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t end = src.find("*/", i + 2);
            // A comment that is never closed runs to the end of the source.
            const size_t stop = end == std::string::npos ? n : end + 2;
            for (; i < stop; ++i) line += src[i] == '\n' ? 1 : 0;
        } else if (c == 'R' && src.compare(i, 2, "R\"") == 0) {
            // Raw string: R"delim( ... )delim"
            const size_t open = src.find('(', i);
            // The closing mark repeats the delimiter: for R"x(a)x" the opening bracket is at i +
            // 3, the delimiter is x, and the text searched for is )x". Quotes and backslashes
            // inside mean nothing here.
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t end = src.find(close, open);
            const size_t stop = end == std::string::npos ? n : end + close.size();
            for (; i < stop; ++i) line += src[i] == '\n' ? 1 : 0;
        } else if (c == '"') {
            skipQuoted('"');
        } else if (c == '\'') {
            skipQuoted('\'');
        } else if (IsIdentStart(c)) {
            const size_t start = i;
            while (i < n && IsIdentChar(src[i])) ++i;
            // An encoding prefix belongs to its literal (u8"...", L'x').
            const std::string word = src.substr(start, i - start);
            if (i < n && (src[i] == '"' || src[i] == '\'') &&
                (word == "u8" || word == "u" || word == "U" || word == "L")) {
                // The prefix and its literal both vanish; without this the prefix would be left
                // behind as an identifier.
                skipQuoted(src[i]);
                continue;
            }
            out.push_back({word, line});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Suffixes, hex digits, dots and digit separators stay in one token. The separator in
            // 1'000 would otherwise be read as the start of a character literal.
            const size_t start = i;
            while (i < n && (IsIdentChar(src[i]) || src[i] == '.' || src[i] == '\'')) ++i;
            out.push_back({src.substr(start, i - start), line});
        } else if (src.compare(i, 2, "::") == 0 || src.compare(i, 2, "->") == 0) {
            out.push_back({src.substr(i, 2), line});
            i += 2;
        } else {
            out.push_back({std::string(1, c), line});
            ++i;
        }
    }
    return out;
}

// Index of the token closing the bracket at `open` (or the end).
size_t Matching(const std::vector<Token>& t, size_t open) {
    const std::string& o = t[open].text;
    const std::string c = o == "(" ? ")" : o == "[" ? "]" : "}";
    // Only brackets of the same kind are counted. For the tokens ( a ( b ) ) with open at 0 the
    // depth reaches 2, and index 5 is returned.
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].text == o) ++depth;
        else if (t[i].text == c && --depth == 0) return i;
    }
    return t.size();
}

struct SourceFile {
    std::string path;  // relative to the source folder
    std::vector<Token> tokens;
    std::map<std::string, int> constants;  // `const(expr) int NAME = N;`
};

void CollectConstants(SourceFile& f) {
    const auto& t = f.tokens;
    for (size_t i = 0; i + 3 < t.size(); ++i) {
        if (!IsIdent(t[i].text) || t[i + 1].text != "=" || !IsDecimal(t[i + 2].text) ||
            t[i + 3].text != ";")
            continue;
        bool isConst = false, isInt = false;
        // Walks back from the name to the start of its declaration, so const and int are found in
        // either order. The test k-- > 0 ends the loop at index 0 without wrapping the unsigned
        // index.
        for (size_t k = i; k-- > 0;) {
            const std::string& s = t[k].text;
            if (s == ";" || s == "{" || s == "}" || s == "(" || s == ",") break;
            isConst |= s == "const" || s == "constexpr";
            isInt |= s == "int";
        }
        if (isConst && isInt) f.constants[t[i].text] = std::stoi(t[i + 2].text);
    }
}

// A function or lambda whose first parameter is `int NAME`: its name, the
// parameter and its body's token range; none when `open` starts no such one.
struct IntFunction {
    std::string name, param;
    size_t bodyBegin = 0, bodyEnd = 0;
};

bool IntFunctionAt(const std::vector<Token>& t, size_t open, IntFunction& fn) {
    // The name stands before the bracket, so a bracket at index 0 cannot match.
    if (open == 0 || t[open].text != "(" || open + 3 >= t.size()) return false;
    if (t[open + 1].text != "int" || !IsIdent(t[open + 2].text)) return false;
    // The parameter must end here; one with a default value, int id = 0, is not matched.
    if (t[open + 3].text != ")" && t[open + 3].text != ",") return false;
    fn.param = t[open + 2].text;
    if (IsIdent(t[open - 1].text)) {
        fn.name = t[open - 1].text;
    } else if (t[open - 1].text == "]") {  // NAME = [captures](int id) {...}
        // Goes back from ] to its own [, counting nested pairs in the captures. For ask = [&](int
        // id) k stops on [, with = at k - 1 and the name at k - 2.
        size_t k = open - 1;
        int depth = 0;
        for (;; --k) {
            if (t[k].text == "]") ++depth;
            else if (t[k].text == "[" && --depth == 0) break;
            if (k == 0) return false;
        }
        if (k < 2 || t[k - 1].text != "=" || !IsIdent(t[k - 2].text)) return false;
        fn.name = t[k - 2].text;
    } else {
        return false;
    }
    // Steps over what may follow the parameters, such as const or a return type. A semicolon or =
    // comes first in a declaration or a defaulted function, which has no body to search.
    size_t k = Matching(t, open) + 1;
    while (k < t.size() && t[k].text != "{" && t[k].text != ";" && t[k].text != "=") ++k;
    if (k >= t.size() || t[k].text != "{") return false;  // a declaration
    // Both are token indexes: the opening brace and the brace that matches it.
    fn.bodyBegin = k;
    fn.bodyEnd = Matching(t, k);
    return true;
}

// One number found in a string call, with its place as path:line.
struct Use {
    int id;
    std::string where;
};

class StringNumberScan {
  public:
    // All files are read before any call is looked for, because a wrapper or constant may be
    // defined in a file that comes later than its use. CollectUses in turn needs the finished set
    // of calls.
    explicit StringNumberScan(const std::filesystem::path& root) {
        for (const char* folder : {"app", "views", "io", "core", "platform"}) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
                const auto ext = e.path().extension();
                if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
                std::ifstream in(e.path(), std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                SourceFile f;
                f.path = std::filesystem::relative(e.path(), root).generic_string();
                f.tokens = Tokenize(ss.str());
                CollectConstants(f);
                // emplace keeps the first value seen for a name; a file's own constant still wins,
                // since CollectUses looks there first.
                for (const auto& [name, value] : f.constants) globalConstants_.emplace(name, value);
                files_.push_back(std::move(f));
            }
        }
        FindStringCalls();
        for (const SourceFile& f : files_) CollectUses(f);
    }

    const std::set<std::string>& calls() const { return calls_; }
    const std::vector<Use>& uses() const { return uses_; }

  private:
    void FindStringCalls() {
        calls_ = {"LoadStr"};
        // Repeats until a pass adds no name. If Format is met before Str, which it calls, the
        // first pass adds only Str and the next one adds Format. Names are compared without their
        // class or namespace.
        for (bool grew = true; grew;) {
            grew = false;
            for (const SourceFile& f : files_) {
                const auto& t = f.tokens;
                for (size_t i = 1; i < t.size(); ++i) {
                    IntFunction fn;
                    if (!IntFunctionAt(t, i, fn) || calls_.count(fn.name)) continue;
                    for (size_t k = fn.bodyBegin; k + 3 < fn.bodyEnd; ++k) {
                        // The parameter must be passed on unchanged as the first argument: Str(id)
                        // or Str(id, x) counts, Str(id + 1) does not.
                        if (calls_.count(t[k].text) && t[k + 1].text == "(" &&
                            t[k + 2].text == fn.param &&
                            (t[k + 3].text == ")" || t[k + 3].text == ",")) {
                            calls_.insert(fn.name);
                            grew = true;
                            break;
                        }
                    }
                }
            }
        }
    }

    void CollectUses(const SourceFile& f) {
        const auto& t = f.tokens;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (!calls_.count(t[i].text) || t[i + 1].text != "(") continue;
            if (i + 2 < t.size() && t[i + 2].text == "int") continue;  // its own definition
            const size_t close = Matching(t, i + 1);
            int depth = 0;
            for (size_t k = i + 2; k < close; ++k) {
                const std::string& s = t[k].text;
                // Commas inside nested brackets do not end the argument: in Format(Pick(a, b), c)
                // both a and b are looked at, but c is not.
                if (s == "(" || s == "[" || s == "{") ++depth;
                else if (s == ")" || s == "]" || s == "}") --depth;
                else if (s == "," && depth == 0) break;  // the first argument only
                // Stays -1 for tokens that are neither a number nor a known constant, such as
                // operators and variables.
                int id = -1;
                if (IsDecimal(s)) {
                    id = std::stoi(s);
                } else if (auto c = f.constants.find(s); c != f.constants.end()) {
                    id = c->second;
                } else if (auto g = globalConstants_.find(s); g != globalConstants_.end()) {
                    id = g->second;  // declared in a header or another file
                }
                if (id >= 0) uses_.push_back({id, f.path + ":" + std::to_string(t[k].line)});
            }
        }
    }

    std::vector<SourceFile> files_;
    std::map<std::string, int> globalConstants_;
    std::set<std::string> calls_;
    std::vector<Use> uses_;
};

const StringNumberScan& Scan() {
    // The static local makes the scan run once, on first use; later calls return the same object.
    static const StringNumberScan scan{std::filesystem::path(FOLDERON_SOURCE_DIR)};
    return scan;
}

// The scan itself finds the calls and numbers it is meant to: a wrapper of a
// wrapper, a lambda, a named constant of another layer, both arms of a ?:.
TEST(StringTable, ScanFindsTheStringCallsAndTheirNumbers) {
    const StringNumberScan& scan = Scan();
    for (const char* call : {"LoadStr", "Str", "Format", "Tell", "ask"})
        EXPECT_TRUE(scan.calls().count(call)) << call;
    std::set<int> ids;
    for (const Use& u : scan.uses()) ids.insert(u.id);
    const struct {
        int id;
        const char* how;
    } kSeen[] = {
        {139, "kStrCancelled in the unfolder"},
        {203, "kQuestionPaperDiffers through the print's ask"},
        {150, "Str(textured ? 150 : 151)"},
        {151, "Str(textured ? 150 : 151)"},
        {202, "Format(202, {...})"},
        {57344, "Str(57344), the title"},
    };
    for (const auto& s : kSeen) EXPECT_TRUE(ids.count(s.id)) << s.id << ": " << s.how;
    // Guards the next test, which would pass without checking much if the scan found only a few
    // numbers.
    EXPECT_GE(ids.size(), 60u);
}

TEST(StringTable, EveryNumberTheCodeAsksForIsInTheTable) {
    for (const Use& u : Scan().uses())
        EXPECT_FALSE(platform::LoadStr(u.id).empty())
            << "string " << u.id << " (" << u.where << ") is not in the table";
}

}  // namespace

// libFuzzer target: the text tokenizer over arbitrary bytes, through both
// line readers and the one-line split.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/Tokenizer.h"

namespace {

void Touch(const io::StringSeparator& t) {
    // Every token and the number readers over it.
    for (int i = -1; i <= t.count(); ++i) {
        (void)t.Token(i);
        (void)t.GetInt(i);
        (void)t.GetDouble(i);
        (void)t.TokenIs(i, "{");
    }
    (void)t.IsKeyword("Object", 2);
    (void)t.Last();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    io::AsciiFileString ascii(text);
    while (ascii.ReadLine() >= 0) Touch(ascii);
    io::FileStringSeparator plain(text);
    while (plain.ReadLine() >= 0) Touch(plain);
    io::StringSeparator split;
    split.Split(text);
    Touch(split);
    return 0;
}

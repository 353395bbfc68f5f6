#pragma once
// Text conversion between Windows code pages and UTF-8, on glibc iconv.
// Every code page number iconv has a table for is supported (932 is CP932,
// the Japanese Windows set, never plain Shift_JIS; 437, 874, 1252, 28591 as
// ISO-8859-1, 65001 as UTF-8, ...), except UTF-16 and UTF-32, whose zero
// bytes our strings cannot hold. The strict conversions report invalid input
// and characters the target cannot hold as failure; the lossy ones never fail.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The code page that text "in the ANSI code page" means; new documents record it.
inline constexpr int kAnsiCodePage = 932;
inline constexpr int kUtf8CodePage = 65001;

// True when the code page number is one we can convert.
bool IsSupportedCodePage(int codePage);

// Bytes in `codePage` -> UTF-8. False (and `out` cleared) on an unsupported
// code page or an invalid or incomplete byte sequence.
bool CodePageToUtf8(int codePage, std::string_view bytes, std::string& out);

// UTF-8 -> bytes in `codePage`. False (and `out` cleared) on an unsupported
// code page, invalid UTF-8 or a character the code page cannot encode.
bool Utf8ToCodePage(int codePage, std::string_view utf8, std::string& out);

// Lossy variants for names that must not fail an import: invalid sequences
// become U+FFFD, unencodable characters '?'. An unsupported code page gives
// the lossy UTF-8 reading of the bytes (resp. the bytes with non-ASCII as '?').
std::string CodePageToUtf8Lossy(int codePage, std::string_view bytes);
std::string Utf8ToCodePageLossy(int codePage, std::string_view utf8);

// Whether `byte` starts a two-byte character in `codePage`.
bool IsDBCSLeadByte(int codePage, uint8_t byte);

// Text stored in a model file in the ANSI code page: taken as UTF-8 when it is
// valid UTF-8 and not plain ASCII, otherwise read as CP932 (lossy).
std::string ModelTextToUtf8(std::string_view bytes);

// Whether the bytes form valid UTF-8 (no overlongs, surrogates or values
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace platform

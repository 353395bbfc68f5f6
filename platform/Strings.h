#pragma once
// The string table: Japanese texts by number (resources/StringTable.cpp).
#include <string>

namespace platform {

// The text of string `id`; empty when the table has no such number.
const std::string& LoadStr(int id);

}  // namespace platform

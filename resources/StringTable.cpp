// The program's string table: number -> Japanese text (UTF-8).
#include <map>

#include "platform/Strings.h"

namespace platform {

const std::string& LoadStr(int id) {
    static const std::map<int, std::string> table = {
        {131, "モデルデータを読み込めませんでした"},
        {295, "画像が大きすぎます。\n%dピクセル四方に収まるようにダウンサンプリングします。"},
    };
    static const std::string empty;
    auto it = table.find(id);
    return it == table.end() ? empty : it->second;
}

}  // namespace platform

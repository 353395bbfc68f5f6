#include <gtest/gtest.h>

#include <cstdio>

#include "platform/CodePage.h"
#include "platform/Strings.h"

namespace {

TEST(StringTable, TextsByNumber) {
    EXPECT_EQ(platform::LoadStr(131), "モデルデータを読み込めませんでした");
    EXPECT_EQ(platform::LoadStr(147), "キャンセル");
    // "\n" in the table is a real line break.
    EXPECT_EQ(platform::LoadStr(165),
              "面の数が大変多いです(面数:%d)。\n実際の工作が大変になる可能性があります。");
    EXPECT_TRUE(platform::LoadStr(2).empty());
    EXPECT_TRUE(platform::LoadStr(300).empty());  // no text known for it
}

TEST(StringTable, EveryTextIsValidUtf8AndFillsItsPlaceholder) {
    int found = 0;
    for (int id = 0; id < 70000; ++id) {
        const std::string& s = platform::LoadStr(id);
        if (s.empty()) continue;
        ++found;
        EXPECT_TRUE(platform::IsValidUtf8(s)) << id;
        EXPECT_EQ(s.find("\\n"), std::string::npos) << id;
    }
    EXPECT_GE(found, 34);
    char buf[256];
    std::snprintf(buf, sizeof buf, platform::LoadStr(295).c_str(), 50000);
    EXPECT_STREQ(buf,
                 "画像が大きすぎます。\n50000ピクセル四方に収まるようにダウンサンプリングします。");
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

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

// Every number the specification quotes, with its text as quoted there.
TEST(StringTable, EveryNumberHasItsText) {
    struct Entry {
        int id;
        const char* text;
    };
    // clang-format off
    const Entry expected[] = {
        {131, "モデルデータを読み込めませんでした"},
        {139, "展開図作成がキャンセルされました"},
        {140, "ファイルの読み込み"},
        {141, "ファイルを読み込み中..."},
        {142, "モデル構築中..."},
        {143, "展開図作成"},
        {144, "展開中..."},
        {147, "キャンセル"},
        {148, "オブジェクト"},
        {149, "パターン"},
        {152, "2点を結ぶ経路が見つかりませんでした"},
        {158, "ＭＳ ゴシック"},
        {162, "新しいバージョンのファイルです。本アプリケーションでは情報の一部を読み込めない可能性があります。\n本アプリケーションのアップグレードをお奨めします。"},
        {163, "編集ロックされたファイルなので開けません。フォルデロンビューワーで開きますか？"},
        {164, "データ整理のために%d個の頂点、%d個の面、%d個のオブジェクトを削除しました"},
        {165, "面の数が大変多いです(面数:%d)。\n実際の工作が大変になる可能性があります。"},
        {168, "分割制限には1～25%の値を指定してください"},
        {169, "平滑化制限には90～180度の値を指定してください"},
        {170, "パスワードが正しくありません"},
        {173, "システムに存在しないフォント名がファイル内で指定されていました。\nこれらはデフォルトのフォントに置き換えられます。"},
        {174, "指定された拡張子のファイルは読み込めません"},
        {176, "ファイルが存在しません"},
        {182, "ファイルを読み込めませんでした。\n本アプリケーションでは対応していない古いバージョンのファイルです。"},
        {183, "ファイルを読み込めませんでした。\n本アプリケーションでは対応していない新しいバージョンのファイルです。"},
        {186, "一方が展開済みで他方が未展開なのでインポートできません"},
        {207, "%d個の辺を接合しました"},
        {254, "編集が禁止されたフォーマットなので開くことができません"},
        {255, "このバージョンのファイルは読み込めません。\n（六角大王SuperLE,Super2/3の形式のみサポートしています）"},
        {262, "このファイルの形式は読み込めません。Google Earth 4 の形式で保存しなおしてください。"},
        {269, "パーツ#"},
        {276, "形が大幅に異なるためモデルの置換ができませんでした。"},
        {284, "%sで保存されたファイルです。\nファイル形式が新しくなっており、読み込むことができません。"},
        {285, "パスワードを入力してください"},
        {295, "画像が大きすぎます。\n%dピクセル四方に収まるようにダウンサンプリングします。"},
    };
    // clang-format on
    for (const Entry& e : expected) EXPECT_EQ(platform::LoadStr(e.id), e.text) << e.id;
    int present = 0;
    for (int id = 0; id < 70000; ++id) present += platform::LoadStr(id).empty() ? 0 : 1;
    EXPECT_EQ(present, static_cast<int>(std::size(expected)));  // and no other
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

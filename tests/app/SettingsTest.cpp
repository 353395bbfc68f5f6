// The options' round trip through the profile, the width and type rules, the
// shortcut table and the reset.
#include <QSettings>
#include <gtest/gtest.h>
#include <cmath>
#include <sstream>

#include "AppFakes.h"
#include "app/settings/OptionTable.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/base/Options.h"

namespace {

// Every plain value as "name=value" text, for comparing whole option sets.
std::vector<std::string> Snapshot() {
    std::vector<std::string> out;
    auto add = [&out](const char* name, const auto& v) {
        std::ostringstream s;
        s << name << '=';
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, uint8_t>) s << int(v);
        else s << v;
        out.push_back(s.str());
    };
    settings::ForEachPlainOption(options(), shellOptions(), add);
    return out;
}

// A value different from any default.
struct Perturb {
    void operator()(const char*, uint8_t& v) const { v = v ? 0 : 1; }
    void operator()(const char*, int& v) const { v += 7; }
    void operator()(const char*, uint32_t& v) const { v ^= 0x00123456; }
    void operator()(const char*, double& v) const { v += 1.25; }
    void operator()(const char*, std::string& v) const { v += "設定"; }
};

std::unique_ptr<QSettings> Profile() {
    return settings::OpenProfile();
}

}  // namespace

TEST(Settings, EveryValueSurvivesARoundTrip) {
    appfakes::Guard guard;
    Options& o = options();
    ShellOptions& so = shellOptions();
    settings::ForEachPlainOption(o, so, Perturb{});
    o.sLastDataOpenedDir = "/home/ユーザー/モデル";
    o.sLastTextureOpenedDir = "/tmp/テクスチャ";
    o.sViewerPath = "/opt/viewer";
    so.LastTextInfoSet = 1;
    o.iLastTextLineSpaceMM = 4;
    o.iLastTextFontSize = 12;
    o.sLastTextFontName = "IPAGothic";
    o.sLastTextFontColor = 0x00102030;
    so.UserShortcutTable[0] = {9, 'K', 32859};
    so.UserShortcutTable[8] = {1 | 16, 0x70, 32960};
    PMdoc doc;
    doc.settings.iEdgeNumberFontSize = 9;
    doc.settings.bEdgeIdReverse = 1;
    doc.settings.defaultFlapWidth = 7.5;
    const std::vector<std::string> saved = [&] {
        auto s = Snapshot();
        // bFirstLaunch is always stored as 0.
        s[0] = "bFirstLaunch=0";
        return s;
    }();
    {
        auto p = Profile();
        settings::SaveSettings(*p, &doc);
    }
    options() = Options{};
    shellOptions() = ShellOptions{};
    PMdoc loaded;
    {
        auto p = Profile();
        ASSERT_TRUE(settings::LoadSettings(*p, &loaded));
    }
    EXPECT_EQ(Snapshot(), saved);
    EXPECT_EQ(options().sLastDataOpenedDir, "/home/ユーザー/モデル");
    EXPECT_EQ(options().sLastTextureOpenedDir, "/tmp/テクスチャ");
    EXPECT_EQ(options().sViewerPath, "/opt/viewer");
    EXPECT_EQ(shellOptions().bLoadLastTextInfo, 1);
    EXPECT_EQ(options().iLastTextLineSpaceMM, 4);
    EXPECT_EQ(options().iLastTextFontSize, 12);
    EXPECT_EQ(options().sLastTextFontName, "IPAGothic");
    EXPECT_EQ(options().sLastTextFontColor, 0x00102030);
    EXPECT_EQ(shellOptions().UserShortcutTable[0].key, 'K');
    EXPECT_EQ(shellOptions().UserShortcutTable[0].fVirt, 9);
    EXPECT_EQ(shellOptions().UserShortcutTable[8].key, 0x70);
    EXPECT_EQ(shellOptions().UserShortcutTable[8].fVirt, 17);
    // The document's own values came from the document and go to the next one.
    EXPECT_EQ(loaded.settings.iEdgeNumberFontSize, 9);
    EXPECT_EQ(loaded.settings.bEdgeIdReverse, 1);
    EXPECT_DOUBLE_EQ(loaded.settings.defaultFlapWidth, 7.5);
    // The document takes the paper and the line styles of the options.
    EXPECT_EQ(static_cast<int>(loaded.settings.paper.iPageType), options().iPaperType);
    EXPECT_EQ(loaded.settings.iYamaLineType, shellOptions().iMountainLineStyle);
    EXPECT_DOUBLE_EQ(loaded.settings.valleyDash[3], shellOptions().dValleyDot[3]);
    EXPECT_EQ(loaded.settings.bCullEdge, options().bOmitFlatEdge);
}

TEST(Settings, AnEmptyProfileGivesEveryDefault) {
    appfakes::Guard guard;
    const auto defaults = Snapshot();
    PMdoc doc;
    auto p = Profile();
    ASSERT_TRUE(settings::LoadSettings(*p, &doc));
    EXPECT_EQ(Snapshot(), defaults);
    for (const UserShortcut& e : shellOptions().UserShortcutTable) EXPECT_EQ(e.key, 0);
    EXPECT_EQ(options().bFirstLaunch, 1);
    // Folders default to the sample folder beside the program, the viewer to
    // its place relative to the program.
    EXPECT_NE(options().sLastDataOpenedDir.find("サンプル"), std::string::npos);
    EXPECT_NE(options().sViewerPath.find("viewer"), std::string::npos);
}

TEST(Settings, AValueOfAnotherTypeOrWidthIsIgnored) {
    struct Case {
        const char* name;
        QVariant stored;
        bool taken;
    };
    const int32_t ten = 10;
    auto raw = [](double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); };
    const Case cases[] = {
        {"iGridSizeMM", QByteArray(reinterpret_cast<const char*>(&ten), 4), true},
        {"iGridSizeMM", QString("10"), false},                    // a "DWORD"
        {"iGridSizeMM", 10, false},                               // a plain number
        {"iGridSizeMM", QByteArray(8, '\x01'), false},            // too wide
        {"iGridSizeMM", QByteArray(2, '\x01'), false},            // too narrow
        {"bSnapToGrid", QByteArray(1, '\x01'), true},
        {"bSnapToGrid", QByteArray(4, '\x01'), false},
        {"dLineAlphaValue", QByteArray(4, '\x01'), false},
        {"dLineAlphaValue", raw(0.25), true},
        // A double that is not a finite number keeps the default.
        {"iVirtualFlapHeightMM", raw(std::nan("")), false},
        {"dMergeNearEdgeOnTenkaizuEPSMM", raw(HUGE_VAL), false},
        {"dLineAlphaValue", raw(-HUGE_VAL), false},
        {"defaultTenkaizuScale", raw(std::nan("")), false},
    };
    for (const Case& c : cases) {
        appfakes::Guard guard;
        const auto defaults = Snapshot();
        {
            auto p = Profile();
            p->setValue(QStringLiteral("MyOptions/") + c.name, c.stored);
        }
        auto p = Profile();
        settings::LoadSettings(*p, nullptr);
        if (c.taken) EXPECT_NE(Snapshot(), defaults) << c.name;
        else EXPECT_EQ(Snapshot(), defaults) << c.name << " " << c.stored.toString().toStdString();
    }
}

TEST(Settings, AShortcutBindsToTheEntryOfItsCommand) {
    appfakes::Guard guard;
    {
        auto p = Profile();
        settings::WriteRegInt(*p, "MyOptions/iAccelComm3", 32818);
        settings::WriteRegInt(*p, "MyOptions/iAccelKey3", 70);
        settings::WriteRegInt(*p, "MyOptions/iAccelVirt3", 9);
        settings::WriteRegInt(*p, "MyOptions/iAccelComm5", 12345);  // no such entry
        settings::WriteRegInt(*p, "MyOptions/iAccelKey5", 71);
    }
    auto p = Profile();
    settings::LoadSettings(*p, nullptr);
    const auto& t = shellOptions().UserShortcutTable;
    EXPECT_EQ(t[3].key, 0);  // the edge colour tool keeps no key
    EXPECT_EQ(t[4].command, 32818);
    EXPECT_EQ(t[4].key, 70);
    EXPECT_EQ(t[4].fVirt, 9);
    for (int i : {0, 1, 2, 5, 6, 7, 8}) EXPECT_EQ(t[i].key, 0) << i;
}

TEST(Settings, SpecialNamesAndBlocks) {
    appfakes::Guard guard;
    {
        auto p = Profile();
        // A custom colour is read only under its name with the line feed.
        settings::WriteRegInt(*p, "MyOptions/iCustomColors0", 0x123456);
        settings::WriteRegInt(*p, "MyOptions/iCustomColors1\n", 0x654321);
        // Stored last-text values are read only while bLoadLastTextInfo is on.
        settings::WriteRegInt(*p, "MyOptions/iLastTextFontSize", 99);
        // An empty viewer path falls back to the default.
        settings::WriteRegString(*p, "MySettings/sViewerPath", "");
    }
    {
        auto p = Profile();
        settings::LoadSettings(*p, nullptr);
    }
    EXPECT_EQ(shellOptions().CustomColors[0], 0xFFFFFFu);
    EXPECT_EQ(shellOptions().CustomColors[1], 0x654321u);
    EXPECT_EQ(options().iLastTextFontSize, 36);
    EXPECT_FALSE(options().sViewerPath.empty());

    // A run without text input leaves the stored last-text values alone and
    // never writes bLoadLastTextInfo as 0.
    {
        auto p = Profile();
        settings::WriteRegBool(*p, "MyOptions/bLoadLastTextInfo", 1);
        settings::SaveSettings(*p, nullptr);
    }
    auto p = Profile();
    uint8_t flag = 0;
    int32_t size = 0;
    EXPECT_TRUE(settings::ReadRegBool(*p, "MyOptions/bLoadLastTextInfo", flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(settings::ReadRegInt(*p, "MyOptions/iLastTextFontSize", size));
    EXPECT_EQ(size, 99);
}

TEST(Settings, FlatEdgeValuesAreStoredFromTheOptionsAndDocValuesFromTheDocument) {
    appfakes::Guard guard;
    PMdoc doc;
    doc.settings.bCullEdge = 0;
    doc.settings.iAngleEps = 120;
    doc.settings.iEdgeNumberFontSize = 11;
    options().iFlatEdgeAngle = 170;
    options().iEdgeIDfontSizePoint = 3;
    auto p = Profile();
    settings::SaveSettings(*p, &doc);
    int32_t angle = 0, size = 0;
    uint8_t cull = 9;
    settings::ReadRegInt(*p, "MyOptions/iFlatEdgeAngle", angle);
    settings::ReadRegBool(*p, "MyOptions/bOmitFlatEdge", cull);
    settings::ReadRegInt(*p, "MyOptions/iEdgeIDfontSizePoint", size);
    EXPECT_EQ(angle, 170);
    EXPECT_EQ(cull, 1);
    EXPECT_EQ(size, 11);
}

TEST(Settings, ResetDeletesTheOptionsAndKeepsThePaths) {
    appfakes::Guard guard;
    options().sLastDataOpenedDir = "/data";
    shellOptions().iGridSizeMM = 9;
    {
        auto p = Profile();
        settings::SaveSettings(*p, nullptr);
        p->setValue("Window/left", 10);
        p->setValue("ControlBars/State", QByteArray("x"));
        p->setValue("Recent File List/File1", "/a.kvx");
    }
    {
        auto p = Profile();
        EXPECT_TRUE(settings::ResetSettings(*p));
        // A second reset finds the sections gone: no error for that.
        EXPECT_TRUE(settings::ResetSettings(*p));
        EXPECT_EQ(shellOptions().SettingsWereReset, 1);
        // The close after a reset writes only the paths.
        settings::SaveSettings(*p, nullptr);
    }
    auto p = Profile();
    const QStringList groups = p->childGroups();
    EXPECT_FALSE(groups.contains("MyOptions"));
    EXPECT_FALSE(groups.contains("Window"));
    EXPECT_FALSE(groups.contains("ControlBars"));
    EXPECT_TRUE(groups.contains("MySettings"));
    EXPECT_TRUE(groups.contains("Recent File List"));
    options() = Options{};
    shellOptions() = ShellOptions{};
    settings::LoadSettings(*p, nullptr);
    EXPECT_EQ(options().bFirstLaunch, 1);  // the first-start questions come back
    EXPECT_EQ(shellOptions().iGridSizeMM, 5);
    EXPECT_EQ(options().sLastDataOpenedDir, "/data");
}

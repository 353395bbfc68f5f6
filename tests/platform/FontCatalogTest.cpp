#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

#include "platform/QtFontCatalog.h"

namespace {

TEST(QtFontCatalog, EmptyWithoutAGuiApplication) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    platform::QtFontCatalog fonts;
    EXPECT_TRUE(fonts.InstalledFontNames().empty());
    EXPECT_FALSE(fonts.Resolves("IPAGothic"));
}

TEST(QtFontCatalog, ListsInstalledFamiliesUnderTheOffscreenPlatform) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    platform::QtFontCatalog fonts;
    std::vector<std::string> names = fonts.InstalledFontNames();
    ASSERT_FALSE(names.empty());
    // setup installs the IPA Gothic fonts for the Japanese texts.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) {
        return n.find("IPA") != std::string::npos;
    }));

    // A face resolves when it is a family, or a substitution that leads to
    // one; a name that only the system's last-resort match would draw does
    // not.
    QFont::insertSubstitution(QStringLiteral("Made Up Gothic"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("Made Up Serif"), QStringLiteral("No Such Family"));
    const std::pair<const char*, bool> cases[] = {
        {"IPAGothic", true},       {"Made Up Gothic", true}, {"Made Up Serif", false},
        {"Nobody Has This", false}, {"", false},
    };
    for (const auto& [face, resolves] : cases) EXPECT_EQ(fonts.Resolves(face), resolves) << face;
}

}  // namespace

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

#include "platform/QtFontCatalog.h"

namespace {

TEST(QtFontCatalog, EmptyWithoutAGuiApplication) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    platform::QtFontCatalog fonts;
    EXPECT_TRUE(fonts.InstalledFontNames().empty());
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
}

}  // namespace

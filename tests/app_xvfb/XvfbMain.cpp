// Tests that need a real window system (run under xvfb-run by ctest).
#include <QApplication>
#include <clocale>

#include <gtest/gtest.h>

#include "app/AppStrings.h"
#include "app/QtPlatform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(shell::MakerName());
    QCoreApplication::setApplicationName(shell::AppTitle());
    std::setlocale(LC_NUMERIC, "C");
    shell::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

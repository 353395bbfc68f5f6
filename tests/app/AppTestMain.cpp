// The shell's tests need a QApplication (offscreen platform under ctest).
#include <QApplication>
#include <clocale>

#include <gtest/gtest.h>

#include "app/AppStrings.h"

int main(int argc, char** argv) {
    // Listing the tests at build time happens without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(shell::MakerName());
    QCoreApplication::setApplicationName(shell::AppTitle());
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

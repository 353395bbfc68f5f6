#pragma once
// Pixel probes of the OpenGL view tests: colours compared with a tolerance,
// as Mesa's rasterization varies a little between versions.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

inline bool Near(QRgb c, int r, int g, int b, int tol) {
    return std::abs(qRed(c) - r) <= tol && std::abs(qGreen(c) - g) <= tol &&
           std::abs(qBlue(c) - b) <= tol;
}

inline ::testing::AssertionResult ColourIs(QRgb c, int r, int g, int b, int tol = 12) {
    if (Near(c, r, g, b, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << qRed(c) << ", " << qGreen(c) << ", "
                                         << qBlue(c) << ") expected (" << r << ", " << g << ", "
                                         << b << ")";
}

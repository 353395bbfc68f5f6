// The pick sound's file: a PCM wave is read, anything else is silence, and
// nothing plays while the option is off or the file is missing.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "app/PickSound.h"

namespace {

// A wave file: the header fields given, then `data` bytes of samples.
std::string Wave(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data) {
    std::string b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    b += "RIFF";
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(bits);
    b += "data";
    u32(data);
    b.append(data, '\x10');
    return b;
}

TEST(PickSound, ReadsPcmWavesOnlyAndStaysSilentWithoutFileOrOption) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
    } cases[] = {
        {"16-bit stereo", Wave(1, 2, 22050, 16, 400), true},
        {"8-bit mono", Wave(1, 1, 8000, 8, 50), true},
        {"compressed", Wave(2, 1, 8000, 4, 50), false},
        {"24-bit", Wave(1, 1, 8000, 24, 60), false},
        {"cut short", Wave(1, 1, 8000, 8, 50).substr(0, 60), false},
        {"not a wave", "RIFX0000WAVE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() + QStringLiteral("/s.wav")).toStdString();
        std::ofstream(path, std::ios::binary) << c.bytes;
        shell::WaveData w;
        EXPECT_EQ(shell::ReadWaveFile(path, w), c.readable);
        if (c.readable) EXPECT_EQ(w.frames.size() % (w.channels * w.bitsPerSample / 8), 0u);
        EXPECT_FALSE(shell::PlayPickSound(false, path));  // the option is off
    }
    EXPECT_FALSE(shell::PlayPickSound(true, (dir.path() + QStringLiteral("/none.wav")).toStdString()));
    EXPECT_NE(shell::PickSoundPath().find("/sound/pick.wav"), std::string::npos);
}

}  // namespace

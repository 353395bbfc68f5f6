#pragma once
// The 3D view's pick sound: sound/pick.wav beside the program, played without
// waiting when the pick-sound option is on. A missing or unreadable file, or
// a machine without a sound device, is silence.
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// The file the sound is read from: <program folder>/sound/pick.wav.
std::string PickSoundPath();

// A PCM wave file's samples as a player takes them.
struct WaveData {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
    std::vector<uint8_t> frames;
};
// Reads an uncompressed PCM wave file of 8 or 16 bits; false for anything
// else (the sound is then skipped).
bool ReadWaveFile(const std::string& path, WaveData& out);

// Plays the sound when `enabled` and the file can be read; returns at once.
// True when playing was started. A sound still playing is not interrupted:
// a pick during it stays silent.
bool PlayPickSound(bool enabled, const std::string& path = PickSoundPath());

}  // namespace shell

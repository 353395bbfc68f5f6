/*
 * Turns a small RIFF/WAVE file into sound on a background thread. PlayPickSound reads and checks
 * the whole file on the calling thread, then hands the samples to a detached thread that feeds
 * them to ALSA. The atomic flag `playing` is the only state the two share. Builds without
 * FOLDERON_HAVE_ALSA still parse the file but report that nothing started.
 */
#include "app/PickSound.h"

#include <QCoreApplication>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#ifdef FOLDERON_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace shell {

namespace {

uint32_t Le32(const uint8_t* p) {
    // The top byte is widened first because shifting a value of 128 or more by 24 would overflow a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

#ifdef FOLDERON_HAVE_ALSA
std::atomic<bool> playing{false};

void Play(const WaveData& w) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return;
    const snd_pcm_format_t format = w.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(w.channels),
                           unsigned(w.sampleRate), 1, 100000) == 0) {
        const size_t frameBytes = size_t(w.channels) * size_t(w.bitsPerSample / 8);
        const uint8_t* at = w.frames.data();
        // Whole frames only: 10 bytes of 16-bit stereo (4 bytes a frame) give 2 frames, and the
        // last 2 bytes are dropped.
        snd_pcm_uframes_t left = w.frames.size() / frameBytes;
        while (left > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm, at, left);
            // A successful recover returns 0, so `at` and `left` stay put and the same frames are
            // written again.
            if (n < 0) n = snd_pcm_recover(pcm, int(n), 1);
            if (n < 0) break;
            at += size_t(n) * frameBytes;
            left -= snd_pcm_uframes_t(n);
        }
        // Waits until the queued samples have been heard; closing straight away would cut off the
        // end.
        snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
}
#endif

}  // namespace

std::string PickSoundPath() {
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/sound/pick.wav")).toStdString();
}

bool ReadWaveFile(const std::string& path, WaveData& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = Le32(&b[at + 4]);
        const size_t body = at + 8;
        // The loop condition keeps `body` within the file, so this subtraction cannot wrap.
        if (size > b.size() - body) return false;
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
            if (Le16(&b[body]) != 1) return false;  // PCM only
            out.channels = Le16(&b[body + 2]);
            out.sampleRate = int(Le32(&b[body + 4]));
            out.bitsPerSample = Le16(&b[body + 14]);
            haveFormat = true;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            // The format chunk must come before the data. These limits also keep the frame size in
            // Play from being zero.
            if (!haveFormat || out.channels < 1 || out.channels > 8 || out.sampleRate <= 0 ||
                (out.bitsPerSample != 8 && out.bitsPerSample != 16))
                return false;
            out.frames.assign(b.begin() + long(body), b.begin() + long(body + size));
            return !out.frames.empty();
        }
        // Chunks are padded to even length: a 5-byte body is followed by one pad byte.
        at = body + size + (size & 1);
    }
    return false;
}

bool PlayPickSound(bool enabled, const std::string& path) {
    if (!enabled) return false;
    WaveData w;
    if (!ReadWaveFile(path, w)) return false;
#ifdef FOLDERON_HAVE_ALSA
    // exchange tests and claims the flag in one step, so two callers cannot both start a sound.
    if (playing.exchange(true)) return false;
    // The samples move into the thread, which outlives this call and its local `w`.
    std::thread([w = std::move(w)] {
        Play(w);
        playing = false;
    }).detach();
    return true;
#else
    return false;
#endif
}

}  // namespace shell

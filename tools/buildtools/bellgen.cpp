// bellgen OUT.wav
//
// Synthesises a short bell: a sum of inharmonic partials, each with its own
// exponential decay, after a few milliseconds of attack. 44.1 kHz, mono,
// 16-bit PCM. The output is the same at every build.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void put16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: bellgen OUT.wav\n", stderr);
        return 2;
    }
    const int rate = 44100;
    const double seconds = 1.4;
    const int frames = static_cast<int>(rate * seconds);
    const double pi = 3.14159265358979323846;
    const double base = 1046.5; // C6

    // Ratio to the fundamental, level, decay time (s): a small struck bell.
    struct Partial {
        double ratio, level, decay;
    };
    const Partial partials[] = {
        { 0.50, 0.16, 0.90 }, // hum
        { 1.00, 1.00, 0.75 }, // fundamental
        { 1.19, 0.32, 0.55 }, // minor third, the bell's colour
        { 1.50, 0.22, 0.45 },
        { 2.00, 0.30, 0.35 },
        { 2.74, 0.12, 0.22 },
        { 3.76, 0.07, 0.14 },
    };

    std::vector<double> samples(frames);
    double peak = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double attack = std::min(1.0, t / 0.004);
        // A short fade at the end so the file stops without a click.
        const double tail = std::min(1.0, (seconds - t) / 0.05);
        double v = 0;
        for (const Partial& p : partials)
            v += p.level * std::exp(-t / p.decay) * std::sin(2 * pi * base * p.ratio * t);
        samples[i] = v * attack * tail;
        peak = std::max(peak, std::fabs(samples[i]));
    }

    const double gain = 0.55 / peak; // about -5 dBFS at the loudest
    std::vector<unsigned char> out;
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * 2;
    out.insert(out.end(), { 'R', 'I', 'F', 'F' });
    put32(out, 36 + dataBytes);
    out.insert(out.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), { 'd', 'a', 't', 'a' });
    put32(out, dataBytes);
    for (double s : samples) {
        const long v = std::lround(std::max(-1.0, std::min(1.0, s * gain)) * 32767);
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}

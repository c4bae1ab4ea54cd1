/*
 * Converts samples to 8 kHz in one pass or two. Input at a higher rate is filtered first, because
 * content above 4 kHz would fold back into the audible band; lower rates go straight to
 * interpolation.
 */
#include "Resample.h"

#include "LineFormat.h"

#include <cmath>
#include <numbers>

namespace ubox {

namespace {

// Windowed-sinc low-pass with its corner just under the telephone band's top.
std::vector<double> lowPass(int rate) {
    // An odd count gives the filter a middle tap, i = 15, where m is 0 and the sinc formula would
    // divide zero by zero; its limit is used there.
    constexpr int kTaps = 31;
    const double cutoff = 3400.0 / rate;
    std::vector<double> h(kTaps);
    double sum = 0;
    for (int i = 0; i < kTaps; ++i) {
        const double m = i - (kTaps - 1) / 2.0;
        const double sinc = m == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * m) / (std::numbers::pi * m);
        const double window = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (kTaps - 1));
        h[i] = sinc * window;
        sum += h[i];
    }
    // Scaling the taps to a sum of 1 keeps the level of the speech unchanged.
    for (double& v : h)
        v /= sum;
    return h;
}

} // namespace

std::vector<int16_t> resampleToLine(const std::vector<int16_t>& in, int inRate) {
    if (in.empty() || inRate <= 0) return {};
    if (inRate == kLineRate) return in;
    std::vector<double> filtered(in.size());
    if (inRate > kLineRate) {
        const std::vector<double> h = lowPass(inRate);
        const long half = static_cast<long>(h.size() / 2);
        const long n = static_cast<long>(in.size());
        for (long i = 0; i < n; ++i) {
            double acc = 0;
            for (long k = 0; k < static_cast<long>(h.size()); ++k) {
                const long j = i + k - half;
                // Samples beyond either end count as silence.
                if (j >= 0 && j < n) acc += h[k] * in[j];
            }
            filtered[i] = acc;
        }
    } else {
        filtered.assign(in.begin(), in.end());
    }
    // Multiplying before dividing keeps the count exact, rounded down: 441 samples at 44100 Hz
    // give 80.
    const size_t outCount = in.size() * kLineRate / inRate;
    std::vector<int16_t> out(outCount);
    const double step = static_cast<double>(inRate) / kLineRate;
    for (size_t i = 0; i < outCount; ++i) {
        const double at = i * step;
        const size_t j = static_cast<size_t>(at);
        const double frac = at - j;
        const double a = filtered[j];
        // The last input sample has no successor and is held: at 4000 Hz, four samples give eight,
        // and the last falls at 3.5.
        const double b = j + 1 < filtered.size() ? filtered[j + 1] : a;
        out[i] = saturate(static_cast<int32_t>(std::lround(a + (b - a) * frac)));
    }
    return out;
}

} // namespace ubox

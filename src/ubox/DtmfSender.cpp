/*
 * Turns queued key strings into tone audio through a spandsp generator, block by block. The key in
 * progress, its index in the front string and the samples made for it carry over from one generate
 * call to the next. The generator is given one key at a time, so a short return from it marks the
 * end of that key's tone and gap.
 */
#include "DtmfSender.h"

#include "LineFormat.h"

#include <algorithm>
#include <cstring>
#include <spandsp.h>

namespace ubox {

namespace {
constexpr int kToneMs = 100;
constexpr int kGapMs = 100;
} // namespace

void DtmfSender::Free::operator()(dtmf_tx_state_s* s) const {
    dtmf_tx_free(s);
}

DtmfSender::DtmfSender() : tx(dtmf_tx_init(nullptr)) {
    dtmf_tx_set_timing(tx.get(), kToneMs, kGapMs);
}

bool DtmfSender::isKey(char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D');
}

void DtmfSender::queue(std::string keys) {
    if (!keys.empty()) strings.push_back(std::move(keys));
}

void DtmfSender::drop() {
    strings.clear();
    keyIndex = 0;
    keyActive = false;
    intoKey = 0;
    // Let the generator run out whatever it still holds, so the next key starts clean.
    int16_t sink[256];
    while (dtmf_tx(tx.get(), sink, 256) > 0) {
    }
}

void DtmfSender::generate(int16_t* out, size_t count, std::vector<Notice>& notices) {
    const size_t toneSamples = static_cast<size_t>(msToSamples(kToneMs));
    size_t pos = 0;
    while (pos < count) {
        if (!keyActive) {
            if (strings.empty()) break;
            const char key = strings.front()[keyIndex];
            dtmf_tx_put(tx.get(), &key, 1);
            keyActive = true;
            intoKey = 0;
        }
        const char key = strings.front()[keyIndex];
        const int got = dtmf_tx(tx.get(), out + pos, static_cast<int>(count - pos));
        const size_t made = got > 0 ? static_cast<size_t>(got) : 0;
        // Crossing 800 samples (100 ms) happens once per key, so the notice goes out once: with
        // 160-sample blocks it is the fifth, going from 640 to 800.
        if (intoKey < toneSamples && intoKey + made >= toneSamples) notices.push_back({Notice::KeyPlayed, key});
        intoKey += made;
        pos += made;
        // A key that ends exactly at the block's end stays active until the next call, where the
        // generator returns 0 and the key is closed.
        if (pos < count) {
            // The generator ran dry: this key's tone and gap are complete.
            keyActive = false;
            if (++keyIndex == strings.front().size()) {
                notices.push_back({Notice::StringDone, 0});
                strings.pop_front();
                keyIndex = 0;
            }
        }
    }
    std::fill(out + pos, out + count, int16_t{0});
}

char DtmfSender::sounding() const {
    // After the fifth 160-sample block intoKey is exactly 800 and that block was still tone, so
    // only a larger count means the gap.
    if (!keyActive || strings.empty() || intoKey > static_cast<size_t>(msToSamples(kToneMs))) return 0;
    return strings.front()[keyIndex];
}

} // namespace ubox

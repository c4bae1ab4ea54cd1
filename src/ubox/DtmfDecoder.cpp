/*
 * Feeds line audio to the spandsp tone receiver, which reports recognised keys through a callback
 * that runs inside the feed call and gathers them for its return value.
 */
#include "DtmfDecoder.h"

#include <spandsp.h>

namespace ubox {

void DtmfDecoder::Free::operator()(dtmf_rx_state_s* s) const {
    dtmf_rx_free(s);
}

DtmfDecoder::DtmfDecoder() : rx(dtmf_rx_init(nullptr, &DtmfDecoder::heard, this)) {}

void DtmfDecoder::heard(void* self, const char* digits, int len) {
    static_cast<DtmfDecoder*>(self)->keys.append(digits, static_cast<size_t>(len));
}

std::string DtmfDecoder::feed(const int16_t* samples, size_t count) {
    keys.clear();
    dtmf_rx(rx.get(), samples, static_cast<int>(count));
    return keys;
}

} // namespace ubox

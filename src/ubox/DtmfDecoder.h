#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct dtmf_rx_state_s;

namespace ubox {

// Hears keys in line audio, the way the far end of a call does.
class DtmfDecoder {
public:
    DtmfDecoder();
    // The receiver keeps a pointer back to this object.
    DtmfDecoder(const DtmfDecoder&) = delete;
    DtmfDecoder& operator=(const DtmfDecoder&) = delete;
    // The keys recognised in this block, in order.
    std::string feed(const int16_t* samples, size_t count);

private:
    struct Free {
        void operator()(dtmf_rx_state_s* s) const;
    };
    static void heard(void* self, const char* digits, int len);

    std::string keys;
    std::unique_ptr<dtmf_rx_state_s, Free> rx;
};

} // namespace ubox

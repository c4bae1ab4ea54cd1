#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sf_private_tag;

namespace ubox {

// A WAV file of line audio (8 kHz, 16-bit PCM, mono), finalised and closed when the writer goes away.
class WavWriter {
public:
    // Null when the file cannot be created; the reason goes to *error.
    static std::unique_ptr<WavWriter> create(const std::string& path, std::string* error);

    void write(const int16_t* samples, size_t count);

private:
    struct Closer {
        void operator()(sf_private_tag* file) const;
    };
    explicit WavWriter(sf_private_tag* file) : file(file) {}

    std::unique_ptr<sf_private_tag, Closer> file;
};

} // namespace ubox

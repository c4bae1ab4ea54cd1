/*
 * Writes line audio through libsndfile; the writer owns the open file, and destroying it runs
 * sf_close, which completes the header.
 */
#include "WavWriter.h"

#include "LineFormat.h"

#include <sndfile.h>

namespace ubox {

void WavWriter::Closer::operator()(sf_private_tag* f) const {
    sf_close(f);
}

std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, std::string* error) {
    SF_INFO info{};
    info.samplerate = kLineRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        // There is no handle after a failed open, so the reason is asked for with a null one.
        if (error) *error = sf_strerror(nullptr);
        return nullptr;
    }
    return std::unique_ptr<WavWriter>(new WavWriter(f));
}

void WavWriter::write(const int16_t* samples, size_t count) {
    sf_write_short(file.get(), samples, static_cast<sf_count_t>(count));
}

} // namespace ubox

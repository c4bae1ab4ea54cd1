/*
 * Makes, writes and reads the key text of SDP's crypto attribute for a single cipher suite.
 * Writing joins a fixed tag, the suite and the base64 key; reading walks the same fields from left
 * to right, and the first one that does not fit ends it with no key.
 */
#include "Sdes.h"

#include "Re.h"

#include <algorithm>
#include <openssl/rand.h>

namespace ubox {

namespace {
constexpr std::string_view kSuite = "AES_CM_128_HMAC_SHA1_80";
constexpr std::string_view kInline = "inline:";
} // namespace

std::optional<SdesKey> freshSdesKey() {
    SdesKey key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
    return key;
}

std::string sdesAttribute(const SdesKey& key) {
    char text[64];
    size_t size = sizeof text;
    if (base64_encode(key.data(), key.size(), text, &size) != 0) return {};
    return "1 " + std::string(kSuite) + " " + std::string(kInline) + std::string(text, size);
}

std::optional<SdesKey> parseSdesAttribute(std::string_view value) {
    // tag SP suite SP inline:key[|lifetime][|mki:length] [session parameters]
    const size_t tagEnd = value.find(' ');
    // The tag must be one to nine digits long.
    if (tagEnd == 0 || tagEnd == std::string_view::npos || tagEnd > 9) return std::nullopt;
    for (char c : value.substr(0, tagEnd))
        if (c < '0' || c > '9') return std::nullopt;
    std::string_view rest = value.substr(tagEnd + 1);
    // The space is required so that a longer suite name beginning with ours is not taken for it.
    if (rest.substr(0, kSuite.size()) != kSuite || rest.size() <= kSuite.size() || rest[kSuite.size()] != ' ')
        return std::nullopt;
    rest = rest.substr(kSuite.size() + 1);
    if (rest.substr(0, kInline.size()) != kInline) return std::nullopt;
    rest = rest.substr(kInline.size());
    // For "inline:KEY|2^20" this stops at the bar; with nothing after the key, npos makes substr
    // take the whole rest.
    const size_t keyEnd = rest.find_first_of("| ");
    const std::string_view encoded = rest.substr(0, keyEnd);
    // 30 bytes take exactly 40 characters; anything else is not a whole key.
    if (encoded.size() != 40) return std::nullopt;
    uint8_t decoded[32];
    size_t size = sizeof decoded;
    // Padded text can also have 40 characters but decodes to 28 or 29 bytes, so the size is
    // checked again.
    if (base64_decode(encoded.data(), encoded.size(), decoded, &size) != 0 || size != SdesKey{}.size())
        return std::nullopt;
    SdesKey key{};
    std::copy(decoded, decoded + key.size(), key.begin());
    return key;
}

} // namespace ubox

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ubox {

// The master key and salt of one direction of SRTP, as SDP's crypto attribute carries them (SDES), for the one
// suite the line speaks: AES_CM_128_HMAC_SHA1_80.
using SdesKey = std::array<uint8_t, 30>;

// A fresh random key; nothing when the system has no randomness to give.
std::optional<SdesKey> freshSdesKey();
// "1 AES_CM_128_HMAC_SHA1_80 inline:<base64>", the value of our crypto attribute.
std::string sdesAttribute(const SdesKey& key);
// The far end's crypto attribute value: its key when it names our suite with a whole key (a lifetime or key index
// after it is allowed); nothing otherwise.
std::optional<SdesKey> parseSdesAttribute(std::string_view value);

} // namespace ubox

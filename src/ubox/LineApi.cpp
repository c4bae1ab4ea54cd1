#include "Box.h"
#include "Guard.h"
#include "LineConfig.h"
#include "Registration.h"
#include "phonic_ubox_line.h"

#include <algorithm>
#include <cstring>

using ubox::Box;
using ubox::guarded;
using ubox::LineConfig;

namespace {

// Cuts a text that does not fit and still ends it with a NUL: with size 4, "486 Busy Here" becomes
// "486". A null buffer or a size below 1 is left untouched.
void copyOut(const std::string& text, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

extern "C" {

int32_t UBOX_API ubox_line_check(const char* settings, char* text, int32_t size) {
    return guarded([&] {
        // Clears the buffer first, so accepted settings leave an empty string there and not old
        // contents.
        copyOut({}, text, size);
        std::string why = "no settings given";
        if (settings && LineConfig::parse(settings, &why)) return int32_t(UBOX_OK);
        copyOut(why, text, size);
        return int32_t(UBOX_ERR_INVALID_ARGUMENT);
    });
}

int32_t UBOX_API ubox_line_configure(const char* settings) {
    return guarded([&] {
        std::string why = "no settings given";
        const std::optional<LineConfig> config = settings ? LineConfig::parse(settings, &why) : std::nullopt;
        if (!config) {
            // Null settings count as refused too, so they also block later opens.
            Box::shared().refuseSettings(why);
            return int32_t(UBOX_ERR_INVALID_ARGUMENT);
        }
        return Box::shared().configure(*config);
    });
}

int32_t UBOX_API ubox_soft_hook_on(int32_t handle) {
    return guarded([&] { return Box::shared().hookOn(handle); });
}

int32_t UBOX_API ubox_line_status(char* text, int32_t size) {
    return guarded([&] {
        std::string words;
        const int32_t code = Box::shared().status(words);
        copyOut(words, text, size);
        return code;
    });
}

int32_t UBOX_API ubox_line_security(void) {
    return guarded([] { return Box::shared().security(); });
}

int32_t UBOX_API ubox_line_test_registration(const char* settings, int32_t timeout_ms, char* text, int32_t size) {
    return guarded([&] {
        copyOut({}, text, size);
        if (!settings) return int32_t(UBOX_ERR_INVALID_ARGUMENT);
        const std::optional<LineConfig> config = LineConfig::parse(settings);
        // The host is checked here because parse asks for one only when the settings say line=sip.
        if (!config || config->host.empty() || timeout_ms < 0) return int32_t(UBOX_ERR_INVALID_ARGUMENT);
        std::string words;
        const int32_t code = ubox::tryRegistration(*config, timeout_ms, words);
        copyOut(words, text, size);
        return code;
    });
}
}

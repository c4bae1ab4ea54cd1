#pragma once

#include "LineConfig.h"

#include <cstdint>
#include <string>

namespace ubox {

// Registers once with the settings and unregisters again, waiting at most `timeoutMs` for the answer. The SIP status
// (0 when nothing answered) and its words.
int32_t tryRegistration(const LineConfig& config, int32_t timeoutMs, std::string& words);

} // namespace ubox

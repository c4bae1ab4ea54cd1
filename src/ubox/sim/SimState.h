#pragma once

#include "phonic_ubox_sim.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace ubox {

// What the test controls have set up for the simulated box; lives across connections.
struct SimState {
    int32_t productId = 2;
    bool plugged = true;
    bool training = true;
    int32_t handle = 1;
    std::string lastOrderNumber;
    std::array<std::deque<int32_t>, UBOX_SIM_OP_COUNT> results;

    std::optional<int32_t> takeResult(int op) {
        if (op < 0 || op >= UBOX_SIM_OP_COUNT || results[op].empty()) return std::nullopt;
        const int32_t r = results[op].front();
        results[op].pop_front();
        return r;
    }
};

} // namespace ubox

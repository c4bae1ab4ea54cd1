#pragma once

#include <cstdint>
#include <vector>

namespace ubox {

// Brings audio of any rate to the line's rate: a short low-pass against aliasing, then linear interpolation.
// Good enough for speech on a telephone line.
std::vector<int16_t> resampleToLine(const std::vector<int16_t>& in, int inRate);

} // namespace ubox

#include "Box.h"
#include "Guard.h"
#include "phonic_ubox_line.h"

extern "C" {

int32_t UBOX_API ubox_line_far_levels(int64_t since, uint16_t* levels, int32_t max, int64_t* first) {
    return ubox::guarded([&] { return ubox::Box::shared().farLevels(since, levels, max, first); });
}
}

#pragma once

#include "phonic_ubox.h"

#include <exception>
#include <system_error>

namespace ubox {

// No C++ exception may cross the C interface: a failing system call becomes -1, anything else -5.
template <typename F> int32_t guarded(F&& f) noexcept {
    try {
        return f();
    } catch (const std::system_error&) {
        return UBOX_ERR_SYSTEM;
    } catch (...) {
        return UBOX_ERR_EXCEPTION;
    }
}

} // namespace ubox

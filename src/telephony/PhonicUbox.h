#pragma once
#include "telephony/UboxApi.h"

// The box library itself, libphonic_ubox.so, bound by name.
class PhonicUbox : public UboxApi {
public:
    int32_t open() override;
    int32_t close() override;
    int32_t softHookOff(int32_t handle) override;
    int32_t productId(int32_t handle) override;
    int32_t sendDtmf(int32_t handle, const QString& keys) override;
    int32_t recordFile(int32_t handle, const QString& path) override;
    int32_t stopRecord(int32_t handle) override;
    int32_t lineState(int32_t handle) override;
    int32_t workMode() override;
};

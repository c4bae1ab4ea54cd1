/*
 * Passes the UboxApi calls on to the box's C library. The basic calls are linked directly, while
 * the line extension goes through function pointers that the constructor looks up once. A pointer
 * stays null when the library lacks that function, and each extension call tests its own pointer
 * first and gives a fallback result instead of calling through null.
 */
#pragma once
#include "telephony/UboxApi.h"
#include "ubox/phonic_ubox_line.h"

// The box library itself, libphonic_ubox.so, bound by name; its line extension is looked up at run time.
class PhonicUbox : public UboxApi {
public:
    PhonicUbox();

    int32_t open() override;
    int32_t close() override;
    int32_t softHookOff(int32_t handle) override;
    int32_t productId(int32_t handle) override;
    int32_t sendDtmf(int32_t handle, const QString& keys) override;
    int32_t recordFile(int32_t handle, const QString& path) override;
    int32_t stopRecord(int32_t handle) override;
    int32_t lineState(int32_t handle) override;
    int32_t workMode() override;

    // Tests the configure pointer alone; the other extension functions are looked up separately
    // and may still be null.
    bool offersLineSettings() override;
    bool offersHookOn() override;
    int32_t lineConfigure(const QByteArray& settings) override;
    int32_t softHookOn(int32_t handle) override;
    // The library fills a local 512-byte buffer, read as UTF-8; without the function the result is
    // a default LineStatus.
    LineStatus lineStatus() override;
    LineStatus lineCheck(const QByteArray& settings) override;
    LineStatus testRegistration(const QByteArray& settings, int32_t timeoutMs) override;
    // Asks for at most 250 levels and shrinks the vector to the count returned, so it is empty on
    // zero or a negative code. Without the function, levels and first are left untouched.
    int32_t farLevels(int64_t since, std::vector<uint16_t>& levels, int64_t& first) override;
    int32_t lineSecurity() override;

private:
    // Declared by the library's header, never linked: the pointers come from the loaded library.
    using Configure = decltype(&ubox_line_configure);
    using HookOn = decltype(&ubox_soft_hook_on);
    using Status = decltype(&ubox_line_status);
    using Check = decltype(&ubox_line_check);
    using TestRegistration = decltype(&ubox_line_test_registration);
    using FarLevels = decltype(&ubox_line_far_levels);
    using Security = decltype(&ubox_line_security);

    Configure m_configure = nullptr;
    HookOn m_hookOn = nullptr;
    Status m_status = nullptr;
    Check m_check = nullptr;
    TestRegistration m_testRegistration = nullptr;
    FarLevels m_farLevels = nullptr;
    Security m_security = nullptr;
};

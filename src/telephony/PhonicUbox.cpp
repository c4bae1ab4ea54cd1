#include "telephony/PhonicUbox.h"

#include "telephony/UboxEventCallback.h"
#include "ubox/phonic_ubox.h"

#include <QFile>

#include <dlfcn.h>

namespace {

// The extension is looked up in the very library that provides ubox_open, not by a global search that could find
// the same names in another loaded object.
void* boxLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ubox_open), &info) == 0 || !info.dli_fname) return nullptr;
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

template <typename F> F find(void* library, const char* name) {
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

LineStatus statusFrom(int32_t code, const char* text) {
    return {code, QString::fromUtf8(text)};
}

} // namespace

PhonicUbox::PhonicUbox() {
    // The library is linked by name, so it stays loaded for the life of the program; this reference only keeps
    // the count balanced with the loader's.
    void* library = boxLibrary();
    m_configure = find<Configure>(library, "ubox_line_configure");
    m_hookOn = find<HookOn>(library, "ubox_soft_hook_on");
    m_status = find<Status>(library, "ubox_line_status");
    m_check = find<Check>(library, "ubox_line_check");
    m_testRegistration = find<TestRegistration>(library, "ubox_line_test_registration");
    m_farLevels = find<FarLevels>(library, "ubox_line_far_levels");
    m_security = find<Security>(library, "ubox_line_security");
    if (library) dlclose(library);
}

int32_t PhonicUbox::open() {
    return ubox_open(&UboxEventCallback, 0);
}
int32_t PhonicUbox::close() {
    return ubox_close();
}
int32_t PhonicUbox::softHookOff(int32_t handle) {
    return ubox_soft_hook_off(handle);
}
int32_t PhonicUbox::productId(int32_t handle) {
    return ubox_get_product_ID(handle);
}

int32_t PhonicUbox::sendDtmf(int32_t handle, const QString& keys) {
    // The keys go down unchanged; the library judges what it can send.
    const QByteArray bytes = keys.toLocal8Bit();
    return ubox_send_dtmf(handle, bytes.constData());
}

int32_t PhonicUbox::recordFile(int32_t handle, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return ubox_record_file(handle, name.constData(), 0);
}

int32_t PhonicUbox::stopRecord(int32_t handle) {
    return ubox_stop_record(handle);
}
int32_t PhonicUbox::lineState(int32_t handle) {
    return ubox_get_line_state(handle);
}
int32_t PhonicUbox::workMode() {
    return ubox_get_work_mode();
}

bool PhonicUbox::offersLineSettings() {
    return m_configure != nullptr;
}
bool PhonicUbox::offersHookOn() {
    return m_hookOn != nullptr;
}

int32_t PhonicUbox::lineConfigure(const QByteArray& settings) {
    return m_configure ? m_configure(settings.constData()) : UBOX_ERR_INVALID_ARGUMENT;
}

int32_t PhonicUbox::softHookOn(int32_t handle) {
    return m_hookOn ? m_hookOn(handle) : UBOX_ERR_INVALID_ARGUMENT;
}

LineStatus PhonicUbox::lineStatus() {
    if (!m_status) return {};
    char text[512] = {};
    const int32_t code = m_status(text, int32_t(sizeof text));
    return statusFrom(code, text);
}

LineStatus PhonicUbox::lineCheck(const QByteArray& settings) {
    if (!m_check) return {};
    char text[512] = {};
    const int32_t code = m_check(settings.constData(), text, int32_t(sizeof text));
    return statusFrom(code, text);
}

int32_t PhonicUbox::lineSecurity() {
    return m_security ? m_security() : -1;
}

LineStatus PhonicUbox::testRegistration(const QByteArray& settings, int32_t timeoutMs) {
    if (!m_testRegistration) return {};
    char text[512] = {};
    const int32_t code = m_testRegistration(settings.constData(), timeoutMs, text, int32_t(sizeof text));
    return statusFrom(code, text);
}

int32_t PhonicUbox::farLevels(int64_t since, std::vector<uint16_t>& levels, int64_t& first) {
    if (!m_farLevels) return UBOX_ERR_INVALID_ARGUMENT;
    // Five seconds a call: a poller that fell behind catches up over a few calls.
    levels.resize(250);
    const int32_t n = m_farLevels(since, levels.data(), int32_t(levels.size()), &first);
    levels.resize(n > 0 ? size_t(n) : 0);
    return n;
}

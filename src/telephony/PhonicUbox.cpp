#include "telephony/PhonicUbox.h"

#include "telephony/UboxEventCallback.h"
#include "ubox/phonic_ubox.h"

#include <QFile>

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

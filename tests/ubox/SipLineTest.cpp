/*
 * Builds the settings text for a line straight to a far end, reads the line's status and dials
 * through the box's C interface.
 */
#include "SipLineTest.h"

#include "phonic_ubox_line.h"

QByteArray directLine(quint16 port, const char* keys) {
    return "line=sip\nhost=127.0.0.1:" + QByteArray::number(port) + "\nregister=0\nlocal=127.0.0.1\ndtmf=" + keys +
           "\n";
}

LineStatus lineStatus() {
    char text[256] = {};
    const int32_t code = ubox_line_status(text, sizeof text);
    return {code, QString::fromUtf8(text)};
}

int32_t dialOut(EventLog& log, const QByteArray& settings, const char* number) {
    if (ubox_line_configure(settings.constData()) != 0) return 0;
    const int32_t handle = log.openBox();
    // Stops at the first failure, so no digits are sent unless hook off succeeded.
    if (!handle || ubox_soft_hook_off(handle) != 0 || ubox_send_dtmf(handle, number) != 0) return 0;
    return handle;
}

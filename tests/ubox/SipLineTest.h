#pragma once

// What the SIP line's tests share: settings for a line straight to a far end, the line's status, and dialling out.
#include "EventLog.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// A SIP line to the far end at 127.0.0.1:port with no registrar, bound to 127.0.0.1, keys sent as `keys`.
QByteArray directLine(quint16 port, const char* keys = "rfc4733");

struct LineStatus {
    int32_t code;
    QString text;
};
LineStatus lineStatus();

// Configures the line, opens the box with the log's callback, takes the line off hook and dials the number; the
// handle, or 0 when any of it failed.
int32_t dialOut(EventLog& log, const QByteArray& settings, const char* number);

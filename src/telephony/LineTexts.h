#pragma once
#include "telephony/UboxApi.h"

#include <QString>

// The one table of what the line says, in the operator's words: every status the library gives (SIP codes, the
// statuses the line makes itself, "nothing answered", system errors) and every way a call ends.
namespace LineTexts {

// Plain Chinese words, then the library's own text in brackets, e.g. "对方忙（486 Busy Here）".
QString statusWords(const LineStatus& status);

// The result of "测试注册": "注册成功（200 OK）", "注册失败：…".
QString registrationResult(const LineStatus& status);

// Why a call ended, from its ending event (27 busy/failed, 30 hung up, 13 line lost) and the status the library
// gave with it; a status that does not describe an end (a stale "200 OK", "180 Ringing") falls back to the event.
QString endReason(uint32_t event, const LineStatus& status);

// The one sentence for an ended call, shown when a batch stops and when a send on that call is refused.
QString callEndedMessage(const QString& reason);

// A refused settings check ("local: must be an IPv4 or IPv6 address, not a name") in the window's words.
QString settingsRefusal(const QString& libraryText);

} // namespace LineTexts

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

// The refusal of keys while the far end holds the call, for the operator and a stopped batch.
QString keysHeldMessage();

// Whether a call's signalling and audio are encrypted, from the library's UBOX_SECURE_* flags: "加密：TLS+SRTP",
// "加密：仅TLS，语音未加密", "未加密", with a note when optional SRTP fell back to plain audio; empty for -1 (the
// library does not say).
QString securityWords(int32_t flags);

// A refused settings check ("local: must be an IPv4 or IPv6 address, not a name") in the window's words.
QString settingsRefusal(const QString& libraryText);

} // namespace LineTexts

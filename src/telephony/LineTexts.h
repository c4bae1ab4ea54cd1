#pragma once
#include "telephony/UboxApi.h"

#include <QString>

// The line's SIP status as the operator reads it: plain Chinese words, then the library's own text in brackets,
// e.g. "对方忙（486 Busy Here）".
namespace LineTexts {

QString statusWords(const LineStatus& status);

// The result of "测试注册": "注册成功（200 OK）", "注册失败：…".
QString registrationResult(const LineStatus& status);

} // namespace LineTexts

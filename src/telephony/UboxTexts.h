#pragma once
#include <QString>

#include <cstdint>
#include <optional>

// What the operator reads about the box: result codes as message texts and one memo line per reported event.
namespace UboxTexts {

// The code in decimal followed by its meaning, e.g. "-7.ubox设备尚未打开"; unknown codes read ".未知错误".
QString ConvertToMsgText(int32_t code);

// The memo line of an event; nothing for codes the program does not show. key is used by event 22, first and second
// by event 21, dtmfCount by event 22.
std::optional<QString> eventLine(uint32_t code, char key, const QString& first, const QString& second,
                                 int32_t dtmfCount);

// Work mode as shown by the tool menu: "录音模式", "诊断模式", "配置模式", else the number.
QString workModeText(int32_t mode);

} // namespace UboxTexts

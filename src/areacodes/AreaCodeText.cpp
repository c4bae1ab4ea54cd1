/*
 * Pure text helpers for area codes: the dial caption and the trimming of edges.
 */
#include "areacodes/AreaCodeText.h"

namespace AreaCodeText {

QString dialCaption(const QString& code) {
    if (code.isEmpty()) return QStringLiteral("直拨") + BookingNumber;
    return QStringLiteral("直拨") + code + QLatin1Char('-') + BookingNumber;
}

QString trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    // Text of blanks alone has already moved start to end, so the result is empty.
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

} // namespace AreaCodeText

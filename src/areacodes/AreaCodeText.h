#pragma once
#include <QString>

namespace AreaCodeText {

// The booking line the dial button calls, with or without an area code in front.
inline const QString BookingNumber = QStringLiteral("95105105");

// "直拨95105105" without a code, else "直拨" + code + "-95105105"; dialing strips "直拨" and "-".
QString dialCaption(const QString& code);
// Leading and trailing blanks and control characters removed (everything up to U+0020).
QString trimmed(const QString& text);

} // namespace AreaCodeText

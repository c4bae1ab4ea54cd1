#include "updater/VersionText.h"

#include <QList>

namespace VersionText {

std::optional<Numbers> parse(const QByteArray& text) {
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4) return std::nullopt;
    Numbers out{};
    for (int i = 0; i < 4; ++i) {
        const QByteArray& p = parts.at(i);
        // No signs, blanks or leading zeros: the server writes the canonical form and nothing else is trusted.
        if (p.isEmpty() || p.size() > 5 || (p.size() > 1 && p.at(0) == '0')) return std::nullopt;
        // At most five digits get here, so value stays within 99999 and cannot overflow; 70000
        // passes the length test and is refused below.
        uint value = 0;
        for (const char c : p) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + uint(c - '0');
        }
        if (value > 65535) return std::nullopt;
        out[i] = quint16(value);
    }
    return out;
}

Numbers installed(const QString& text) {
    return parse(text.toLatin1()).value_or(Numbers{});
}

QByteArray withoutLineBreak(const QByteArray& answer) {
    if (answer.endsWith("\r\n")) return answer.chopped(2);
    if (answer.endsWith('\n') || answer.endsWith('\r')) return answer.chopped(1);
    return answer;
}

bool isNewer(const Numbers& a, const Numbers& b) {
    return a > b;
}

} // namespace VersionText

#include "passengers/CardId.h"

#include <QDate>

namespace CardId {

namespace {
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isCheckX(QChar c) {
    return c == QLatin1Char('X') || c == QLatin1Char('x');
}
// The check character of the first 17 digits: weights 2^(17-i) mod 11, then (12 - sum mod 11) mod 11, 10 as "X".
QChar checkCharacter(const QString& digits) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (digits[i].unicode() - '0') * weights[i];
    // Seventeen ones sum to 100; 100 mod 11 is 1, and 12 - 1 = 11 is brought to 0 by the outer
    // mod. A remainder of 2 gives 10, hence "X".
    const int check = (12 - sum % 11) % 11;
    return check == 10 ? QLatin1Char('X') : QChar(QLatin1Char('0').unicode() + check);
}
} // namespace

QString read(const QString& stored) {
    return stored.trimmed();
}

QString keys(const QString& stored) {
    return read(stored).toUpper().replace(QLatin1Char('X'), QLatin1Char('*'));
}

bool keyable(const QString& stored) {
    const QString id = read(stored);
    // "12X" passes and "1X2" does not; length is not tested here, and empty text passes.
    for (qsizetype i = 0; i < id.size(); ++i)
        if (!isDigit(id[i]) && !(i == id.size() - 1 && isCheckX(id[i]))) return false;
    return true;
}

QString problem(const QString& stored) {
    const QString id = read(stored);
    if (id.isEmpty()) return {};
    if (!keyable(id)) return QStringLiteral("身份证号含有不能拨号的字符（只能是数字，末位可以是X）");
    if (id.size() != 18)
        return QStringLiteral("身份证号应为18位，此号码为") + QString::number(id.size()) + QStringLiteral("位");
    // Digits 7 to 14 are the holder's date of birth: a day that exists, not after today. They are digits (keyable),
    // and the day is compared as the number yyyymmdd: no date is built for every number an import checks.
    const auto number = [&id](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + (id[i].unicode() - '0');
        return value;
    };
    const auto dayNumber = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
    const int year = number(6, 4), month = number(10, 2), day = number(12, 2);
    const int born = year * 10000 + month * 100 + day;
    const bool exists = QDate::isValid(year, month, day);
    // Today is asked for only when a date is later than the day last asked for: the clock is slow to ask.
    static int today = dayNumber(QDate::currentDate());
    if (exists && born > today) today = dayNumber(QDate::currentDate());
    if (!exists || year < 1900 || born > today)
        return QStringLiteral("身份证号中的出生日期不对（%1）").arg(id.mid(6, 8));
    const QChar expected = checkCharacter(id);
    if (id[17].toUpper() != expected)
        return QStringLiteral("身份证号校验位不正确（末位应为%1）").arg(expected);
    return {};
}

} // namespace CardId

#pragma once
#include <QDate>
#include <QString>

// ID numbers for test files that pass the import's national check, a different one for every n below 18 million:
// the area code, a day of birth from 1950 on, the sequence n % 1000 and the check character.
inline QString validCardId(int n, const QString& area = QStringLiteral("110101")) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    const QString body = area + QDate(1950, 1, 1).addDays(n / 1000).toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral("%1").arg(n % 1000, 3, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (body[i].unicode() - '0') * weights[i];
    const int check = (12 - sum % 11) % 11;
    return body + (check == 10 ? QStringLiteral("X") : QString::number(check));
}

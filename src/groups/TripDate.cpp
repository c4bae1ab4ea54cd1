#include "TripDate.h"

namespace TripDate {

bool isMonthDay(const QString& mmdd)
{
    if (mmdd.size() != 4) return false;
    for (QChar c : mmdd)
        if (c < u'0' || c > u'9') return false;
    const int month = mmdd.left(2).toInt();
    const int day = mmdd.mid(2).toInt();
    static constexpr int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= longest[month - 1];
}

QString formText() { return QStringLiteral("月日四位数字，例如 0305"); }

}  // namespace TripDate

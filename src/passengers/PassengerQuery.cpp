#include "passengers/PassengerQuery.h"

#include "datastore/SqlText.h"

namespace PassengerQuery {

std::optional<qint64> groupId(const QString& groupValue) {
    bool ok = false;
    const qint64 id = groupValue.toLongLong(&ok);
    if (!ok || groupValue != QString::number(id))
        return std::nullopt;
    return id;
}

QStringList lines(qint64 groupId, const QString& statusValue, const QString& keyword) {
    QStringList out{QStringLiteral("select * from _Customer where uGroup=") + QString::number(groupId)};
    bool statusOk = false;
    const int status = statusValue.toInt(&statusOk);
    if (statusOk && status != -1)
        out.append(QStringLiteral("and Status=") + QString::number(status));
    if (!keyword.isEmpty()) {
        const QString pattern = SqlText::containsPattern(keyword);
        out.append(QStringLiteral("and (Seq like %1 or CustomerName like %1 or CardID like %1 or OrderID like %1)")
                       .arg(pattern));
    }
    // Stated, not left to the engine: the office server returns changed rows in another order, and a list that
    // reshuffles whenever another seat books would move rows under the operator's hand.
    out.append(QStringLiteral("order by Uniqid"));
    return out;
}

} // namespace PassengerQuery

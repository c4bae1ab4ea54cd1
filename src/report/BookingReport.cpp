/*
 * Reads one group's passengers from the database, sorts them by status into orders, not booked and
 * suspended, and turns the result into typed lines for printing. load() runs the query and fills a
 * Report; lines() works from that Report alone and masks ID numbers through maskId() unless full
 * ones are asked for.
 */
#include "report/BookingReport.h"

#include "datastore/Query.h"

#include <QMap>

namespace BookingReport {

Report load(qint64 groupId, const QString& groupName, const QString& trainNumber, const QString& date,
            const QString& fromStation, const QString& toStation) {
    Report report{groupName, trainNumber, date, fromStation, toStation, {}, {}, {}, 0};
    // The map sorts its keys as text, so order "10" comes before "9" and passengers without an
    // order number come first; within an order they keep the query's Uniqid order.
    QMap<QString, QList<Passenger>> orders;
    Query q;
    q.add(QStringLiteral("select Seq,CustomerName,CardID,Status,OrderID from _Customer where uGroup=") +
          QString::number(groupId) + QStringLiteral(" order by Uniqid"));
    q.open();
    for (; !q.eof(); q.next()) {
        const Passenger p{q.fieldAsString(QStringLiteral("Seq")).trimmed(),
                          q.fieldAsString(QStringLiteral("CustomerName")).trimmed(),
                          q.fieldAsString(QStringLiteral("CardID")).trimmed()};
        // Column 3, counted from 0, is Status in the select above; the two must change together.
        switch (q.fieldAsInteger(3)) {
        case 2:
            orders[q.fieldAsString(QStringLiteral("OrderID")).trimmed()].append(p);
            ++report.booked;
            break;
        case 1:
            report.suspended.append(p);
            break;
        // Any other status lands here too, so no row read is missing from the total.
        default:
            report.notBooked.append(p);
            break;
        }
    }
    q.close();
    for (auto it = orders.cbegin(); it != orders.cend(); ++it)
        report.orders.append({it.key(), it.value()});
    return report;
}

QString maskId(const QString& cardId) {
    const qsizetype n = cardId.size();
    // 18 characters keep 6 and 4 around 8 stars. With exactly 10, those two parts would show
    // everything, so that length takes the next branch: 9 stars and the last character.
    if (n > 10) return cardId.left(6) + QString(n - 10, QLatin1Char('*')) + cardId.right(4);
    if (n > 1) return QString(n - 1, QLatin1Char('*')) + cardId.right(1);
    return cardId;
}

QList<Line> lines(const Report& r, bool fullIds) {
    const QStringList columns{QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("身份证号")};
    auto rows = [&](QList<Line>& out, const QList<Passenger>& ps) {
        out.append({Line::Columns, columns});
        for (const Passenger& p : ps)
            out.append({Line::Row, {p.seq, p.name, fullIds ? p.cardId : maskId(p.cardId)}});
    };
    QList<Line> out;
    out.append({Line::Title, {QStringLiteral("订票报告：") + r.groupName}});
    // All four texts go into one arg() call, so a "%1" inside a name is not taken for a
    // placeholder.
    out.append({Line::Trip,
                {QStringLiteral("车次 %1    日期 %2    乘车站 %3    到达站 %4")
                     .arg(r.trainNumber, r.date, r.fromStation, r.toStation)}});
    const int total = r.booked + int(r.notBooked.size()) + int(r.suspended.size());
    out.append({Line::Counts,
                {QStringLiteral("共 %1 人：已订票 %2 人，未处理 %3 人，挂起 %4 人")
                     .arg(total)
                     .arg(r.booked)
                     .arg(r.notBooked.size())
                     .arg(r.suspended.size())}});
    for (const Order& o : r.orders) {
        out.append({Line::Heading,
                    {QStringLiteral("订单号 %1（%2 人）")
                         .arg(o.orderId.isEmpty() ? QStringLiteral("（无）") : o.orderId)
                         .arg(o.passengers.size())}});
        rows(out, o.passengers);
    }
    // This section and the next are written even when empty, with a note in place of the table.
    out.append({Line::Heading, {QStringLiteral("未订票（%1 人）").arg(r.notBooked.size())}});
    if (r.notBooked.isEmpty())
        out.append({Line::Note, {QStringLiteral("无")}});
    else
        rows(out, r.notBooked);
    out.append({Line::Heading, {QStringLiteral("挂起（%1 人）").arg(r.suspended.size())}});
    if (r.suspended.isEmpty())
        out.append({Line::Note, {QStringLiteral("无")}});
    else
        rows(out, r.suspended);
    return out;
}

} // namespace BookingReport

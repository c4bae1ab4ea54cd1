#include "telephony/BatchClaims.h"

#include "common/Prompt.h"
#include "datastore/DbError.h"
#include "datastore/SeatClaims.h"
#include "passengers/PassengerModel.h"

#include <QSet>

namespace BatchClaims {

QString names(const PassengerModel& rows, const QList<qint64>& ids) {
    QStringList out;
    for (qint64 id : ids) {
        const int r = rows.rowOfUniqid(id);
        out.append(r >= 0 ? rows.subItem(r, PassengerRow::Name) : QString::number(id));
        if (out.size() == 10 && ids.size() > 10) {
            out.append(QStringLiteral("等 %1 人").arg(ids.size()));
            break;
        }
    }
    return out.join(QStringLiteral("、"));
}

void claimTicked(PassengerModel& rows, QWidget* owner) {
    QList<qint64> ids;
    for (int i : rows.tickedRows())
        ids.append(rows.uniqid(i));
    SeatClaims& seat = SeatClaims::program();
    // Claims of an earlier batch this seat no longer dials go back to the office; those it dials now are held on
    // without a moment in which another seat could take them.
    seat.releaseAllBut(ids);
    const SeatClaims::Outcome outcome = seat.claim(ids);
    if (outcome.taken.isEmpty())
        return;
    for (qint64 id : outcome.taken) {
        const int r = rows.rowOfUniqid(id);
        if (r < 0)
            continue;
        rows.setTicked(r, false);
        rows.setSubItem(r, PassengerRow::Monitor, QStringLiteral("其他座席在拨或已订票"));
    }
    Prompt::warning(owner, QStringLiteral("有 %1 位勾选的乘客已由其他座席在拨或已订票，已取消勾选，不会拨打：\n")
                               .arg(outcome.taken.size()) +
                               names(rows, outcome.taken));
}

std::vector<int> claimUpTo(PassengerModel& rows, const std::vector<int>& candidates, int limit) {
    SeatClaims& seat = SeatClaims::program();
    std::vector<int> ticked;
    QList<qint64> held;
    size_t next = 0;
    // Each round claims as many as are still missing; a row another seat took meanwhile is passed over. Every round
    // uses up candidates, so the rounds end.
    while (int(ticked.size()) < limit && next < candidates.size()) {
        std::vector<int> round;
        QList<qint64> ids;
        while (int(ticked.size() + round.size()) < limit && next < candidates.size()) {
            round.push_back(candidates[next++]);
            ids.append(rows.uniqid(round.back()));
        }
        const SeatClaims::Outcome outcome = seat.claim(ids);
        const QSet<qint64> claimed(outcome.claimed.cbegin(), outcome.claimed.cend());
        for (int r : round)
            if (claimed.contains(rows.uniqid(r))) {
                ticked.push_back(r);
                held.append(rows.uniqid(r));
            }
    }
    seat.releaseAllBut(held);
    return ticked;
}

void releaseUnkeyed(PassengerModel& rows, const QList<qint64>& keyed) {
    const QSet<qint64> done(keyed.cbegin(), keyed.cend());
    QList<qint64> free;
    for (int i : rows.tickedRows())
        if (!done.contains(rows.uniqid(i)))
            free.append(rows.uniqid(i));
    if (free.isEmpty())
        return;
    try {
        SeatClaims::program().release(free);
    } catch (const DbError&) {
        // Out of reach: the claims lapse by themselves once this seat stops renewing them, or are ended with the
        // next batch.
    }
}

QList<qint64> book(const QString& order, const QList<qint64>& ids) {
    // Passengers keyed by hand were never claimed by a batch: they are booked unless another seat holds them.
    return SeatClaims::program().confirm(order, ids).lost;
}

QString takenMessage(const PassengerModel& rows, const QList<qint64>& taken) {
    return QStringLiteral("本座席这次批量拨号的以下 %1 位乘客已被其他座席接手或已订票，不再由本座席拨打或记入订单号：\n")
               .arg(taken.size()) +
           names(rows, taken);
}

QString lostMessage(const PassengerModel& rows, const QList<qint64>& lost) {
    return QStringLiteral("以下 %1 位乘客已不由本座席拨打（被其他座席接手或已订票），没有记入这个订单号：\n")
               .arg(lost.size()) +
           names(rows, lost);
}

} // namespace BatchClaims

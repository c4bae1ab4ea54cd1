#include "passengers/PassengerLoad.h"

#include "datastore/Query.h"
#include "passengers/ProcessPanel.h"
#include "passengers/RecordingFlag.h"

namespace PassengerLoad {

std::vector<PassengerRow> rows(const QStringList& query, const QString& recordFolder, ProcessPanel& progress) {
    static const QString reading = QStringLiteral("正在读取数据...");
    static const QString uniqid = QStringLiteral("Uniqid"), seq = QStringLiteral("Seq"),
                         name = QStringLiteral("CustomerName"), cardId = QStringLiteral("CardID"),
                         status = QStringLiteral("Status"), orderId = QStringLiteral("OrderID"),
                         remark = QStringLiteral("Remark");
    Query q;
    q.setLines(query);
    q.open();
    const int total = q.recordCount();
    std::vector<PassengerRow> out;
    out.reserve(size_t(total));
    for (; !q.eof(); q.next()) {
        progress.setProgress(reading, q.recNo(), total);
        PassengerRow r;
        const qint64 code = q.fieldAsInteger(status);
        r.caption = PassengerModel::statusText(int(code));
        r.statusIcon = (code >= 0 && code <= 2) ? int(code) : -1;
        r.sub[PassengerRow::Seq] = q.fieldAsString(seq);
        r.sub[PassengerRow::Name] = q.fieldAsString(name);
        r.sub[PassengerRow::CardID] = q.fieldAsString(cardId);
        r.sub[PassengerRow::OrderID] = q.fieldAsString(orderId);
        r.sub[PassengerRow::Recording] = RecordingFlag::text(recordFolder, r.sub[PassengerRow::OrderID]);
        r.sub[PassengerRow::Remark] = q.fieldAsString(remark);
        r.sub[PassengerRow::Uniqid] = q.fieldAsString(uniqid);
        out.push_back(std::move(r));
    }
    q.close();
    return out;
}

} // namespace PassengerLoad

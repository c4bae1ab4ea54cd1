#include "passengers/PassengerLoad.h"

#include "datastore/QueryCursor.h"
#include "passengers/PassengerModel.h"
#include "passengers/ProcessPanel.h"
#include "passengers/RecordingFlag.h"

namespace PassengerLoad {

PassengerRows rows(const QStringList& query, const QString& recordFolder, const QString& sharedFolder,
                   ProcessPanel& progress) {
    static const QString reading = QStringLiteral("正在读取数据...");
    static const QByteArray present = RecordingFlag::Present.toUtf8(), absent = RecordingFlag::Absent.toUtf8(),
                            incomplete = RecordingFlag::Incomplete.toUtf8();
    QueryCursor q(query);
    const int uniqid = q.column(QStringLiteral("Uniqid")), seq = q.column(QStringLiteral("Seq")),
              name = q.column(QStringLiteral("CustomerName")), cardId = q.column(QStringLiteral("CardID")),
              status = q.column(QStringLiteral("Status")), orderId = q.column(QStringLiteral("OrderID")),
              remark = q.column(QStringLiteral("Remark"));
    RecordingFlag::Probe recording(recordFolder, sharedFolder);
    const QString captions[3] = {PassengerModel::statusText(0), PassengerModel::statusText(1),
                                 PassengerModel::statusText(2)};
    // The rows go straight from the engine into their kept form: the list is never held a second time.
    PassengerRows out;
    PassengerRows::RowTexts texts;
    while (q.next()) {
        const qint64 code = q.integer(status);
        const bool known = code >= 0 && code <= 2;
        texts[PassengerRow::Seq] = q.text(seq);
        texts[PassengerRow::Name] = q.text(name);
        texts[PassengerRow::CardID] = q.text(cardId);
        texts[PassengerRow::OrderID] = q.text(orderId);
        texts[PassengerRow::Recording] = !recording.exists(texts[PassengerRow::OrderID]) ? absent
                                         : recording.incomplete()                        ? incomplete
                                                                                         : present;
        texts[PassengerRow::Remark] = q.text(remark);
        texts[PassengerRow::Monitor] = QByteArrayView();
        out.append(texts, q.integer(uniqid), known ? captions[code] : QString(), known ? int(code) : -1, false);
    }
    // Reading the rows takes less than the panel's repaint interval: only the final count would ever be painted.
    if (out.count() > 0)
        progress.setProgress(reading, out.count(), out.count());
    return out;
}

} // namespace PassengerLoad

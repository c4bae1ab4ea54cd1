#include "telephony/OrderConfirmation.h"

#include "common/FileWriter.h"
#include "common/InstallLayout.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "datastore/SeatClaims.h"
#include "groups/SelectedGroup.h"
#include "passengers/RecordingFlag.h"
#include "telephony/BatchClaims.h"
#include "telephony/BatchDialer.h"
#include "telephony/CallRecording.h"
#include "telephony/PassengerList.h"
#include "telephony/ShareFiling.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

OrderConfirmation::OrderConfirmation(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel,
                                     SelectedGroup& group, CallRecording& recording, PassengerList& list)
    : m_api(api), m_connection(connection), m_panel(panel), m_group(group), m_recording(recording), m_list(list) {}

QString OrderConfirmation::bookingStatement(const QString& order, const QList<qint64>& ids) {
    return SeatClaims::bookingStatement(order, ids);
}

bool OrderConfirmation::InputOrderIDKeyPress(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    ComfirmOrderIDClick();
    return true;
}

void OrderConfirmation::ComfirmOrderIDClick() {
    QWidget* owner = m_panel.window();
    const QString order = m_panel.InputOrderID->text().trimmed();
    if (const QString refused = m_refusal ? m_refusal() : QString(); !refused.isEmpty()) {
        Prompt::warning(owner, refused);
        // Kept for when it may be confirmed, and replaced by whatever is typed next.
        m_panel.InputOrderID->selectAll();
        return;
    }
    if (order.isEmpty()) {
        Prompt::warning(owner, QStringLiteral("请输入订单号."));
        m_panel.InputOrderID->setFocus();
        return;
    }
    // The order number names the recording: refuse it before anything is booked rather than book without the file.
    if (!RecordingPaths::isSafeName(order)) {
        Prompt::warning(owner, RecordingPaths::unsafeOrderMessage(order));
        m_panel.InputOrderID->setFocus();
        return;
    }

    PassengerModel& rows = m_list.model();
    // Follow the passengers by Uniqid: the list may change while a question is open. Where each was seen finds it
    // again at once while the list has not moved.
    const std::vector<int> seenAt = rows.tickedRows();
    QList<qint64> ticked;
    ticked.reserve(qsizetype(seenAt.size()));
    for (int i : seenAt)
        ticked.append(rows.uniqid(i));
    const QList<qint64> taken = m_batch ? m_batch->takenUntold() : QList<qint64>();
    if (ticked.isEmpty()) {
        Prompt::warning(owner, taken.isEmpty() ? QStringLiteral("请选择乘客.") : BatchClaims::takenMessage(rows, taken));
        return;
    }
    if (!askAboutCall(order, ticked, taken) || !askReplacement(order, ticked, seenAt)) return;

    QList<qint64> ids;
    std::vector<Marked> marked;
    std::vector<int> positions;
    const std::vector<bool> selected = m_list.selectedFlags();
    for (qsizetype k = 0; k < ticked.size(); ++k) {
        const qint64 id = ticked[k];
        const int r = rows.rowOfUniqid(id, seenAt[size_t(k)]);
        if (r < 0) continue;
        ids.append(id);
        marked.push_back({id, rows.caption(r), rows.statusIcon(r), rows.subItem(r, PassengerRow::OrderID),
                          rows.isTicked(r), selected[size_t(r)]});
        positions.push_back(r);
    }
    if (ids.isEmpty()) {
        Prompt::warning(owner, QStringLiteral("请选择乘客."));
        return;
    }
    // Rows are marked in bulk: one repaint and one selection change for all of them.
    PassengerModel::RowChange booked;
    booked.status = 2;
    booked.ticked = false;
    booked.orderId = order;
    rows.changeRows(positions, booked);
    m_list.setSelected(positions, false);

    QList<qint64> lost;
    QString keptRecording;
    try {
        keptRecording = keptRecordingOf(ids);
        lost = BatchClaims::book(order, ids);
    } catch (...) {
        // Nothing was booked: the rows show what is stored again.
        restore(marked);
        throw;
    }
    if (!lost.isEmpty()) {
        // Rows another seat took over (its claim lapsed here) are not this order's: they show what is stored.
        std::vector<Marked> notBooked;
        for (const Marked& m : marked)
            if (lost.contains(m.uniqid))
                notBooked.push_back(m);
        restore(notBooked);
        const QSet<qint64> gone(lost.cbegin(), lost.cend());
        QList<qint64> kept;
        std::vector<int> keptAt;
        for (qsizetype k = 0; k < ids.size(); ++k)
            if (!gone.contains(ids[k])) {
                kept.append(ids[k]);
                keptAt.push_back(positions[size_t(k)]);
            }
        ids = kept;
        positions = keptAt;
        if (m_batch) m_batch->Settled(lost);
        Prompt::warning(owner, BatchClaims::lostMessage(rows, lost));
        if (ids.isEmpty())
            return;
    }
    for (qint64 id : ids)
        rows.setKeyedRow(id, std::nullopt);
    if (m_batch) m_batch->Settled(ids);

    m_api.stopRecord(m_connection.UboxHandle);
    fileRecording(order, ids, keptRecording);
    showRecordingFlags(order, ids, positions);
    m_panel.Title->clear();
    m_panel.InputOrderID->clear();
    m_panel.ShowDigit->clear();
}

bool OrderConfirmation::askAboutCall(const QString& order, const QList<qint64>& ticked, const QList<qint64>& taken) {
    const PassengerModel& rows = m_list.model();
    const QList<qint64> onCall = m_batch ? m_batch->keyedOnCall() : QList<qint64>();
    const QSet<qint64> keyed(onCall.cbegin(), onCall.cend()), gone(taken.cbegin(), taken.cend());
    QList<qint64> notKeyed, leftOut;
    for (qint64 id : ticked)
        if (!keyed.contains(id)) notKeyed.append(id);
    // Only asked of the passengers keyed on the call: none when nothing was keyed.
    const QSet<qint64> chosen = onCall.isEmpty() ? QSet<qint64>() : QSet<qint64>(ticked.cbegin(), ticked.cend());
    for (qint64 id : onCall) {
        const int r = rows.rowOfUniqid(id);
        if (!chosen.contains(id) && !gone.contains(id) && r >= 0 && rows.statusIcon(r) != 2) leftOut.append(id);
    }
    QString text;
    if (!notKeyed.isEmpty())
        text = QStringLiteral("以下乘客没有在本次通话中拨号：") + BatchClaims::names(rows, notKeyed) +
               QStringLiteral("\n仍要记入订单号 %1 吗？").arg(order);
    if (!leftOut.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += QStringLiteral("本次通话中拨号的以下乘客没有勾选，不会记入这个订单号：") + BatchClaims::names(rows, leftOut);
        if (notKeyed.isEmpty()) text += QStringLiteral("\n仍要只为勾选的乘客记入订单号 %1 吗？").arg(order);
    }
    if (!taken.isEmpty()) {
        const QString said = BatchClaims::takenMessage(rows, taken);
        if (text.isEmpty()) {
            // Nothing to decide: the passengers still ticked are exactly those keyed on this call.
            Prompt::warning(m_panel.window(), said);
            return true;
        }
        text += QStringLiteral("\n\n") + said;
    }
    // Booking an order made elsewhere stays possible, but never by a key pressed without reading.
    return text.isEmpty() || Prompt::questionDefaultNo(m_panel.window(), text);
}

bool OrderConfirmation::askReplacement(const QString& order, const QList<qint64>& ticked,
                                        const std::vector<int>& seenAt) {
    const PassengerModel& rows = m_list.model();
    QStringList withOrder;
    int count = 0;
    for (qsizetype k = 0; k < ticked.size(); ++k) {
        const qint64 id = ticked[k];
        const int r = rows.rowOfUniqid(id, seenAt[size_t(k)]);
        if (r < 0 || rows.subItem(r, PassengerRow::OrderID).isEmpty()) continue;
        if (++count <= 10)
            withOrder.append(QStringLiteral("%1（%2）").arg(rows.subItem(r, PassengerRow::Name),
                                                         rows.subItem(r, PassengerRow::OrderID)));
    }
    if (count == 0) return true;
    QString list = withOrder.join(QStringLiteral("、"));
    if (count > 10) list += QStringLiteral("等 %1 人").arg(count);
    return Prompt::question(m_panel.window(), QStringLiteral("以下 %1 位乘客已有订单号：").arg(count) + list +
                                                  QStringLiteral("\n是否要替换为订单号 %1？").arg(order));
}

QString OrderConfirmation::keptRecordingOf(const QList<qint64>& ids) {
    // Passengers keyed on a call never confirmed bring that call's kept recording, which is filed under the order
    // number heard on it; only when they all came from one such recording.
    const auto group = m_group.value().toLongLong();
    if (group <= 0) return {};
    SeatClaims& seat = SeatClaims::program();
    const QHash<qint64, SeatClaims::Keyed> keyed = seat.keyed(group);
    QSet<QString> recordings;
    for (qint64 id : ids) {
        const auto it = keyed.constFind(id);
        if (it == keyed.cend()) continue;
        // Still in this seat's temporary file (a run killed before it was kept): that file is their call's.
        if (it->recording.isEmpty() ||
            (it->recording == SeatClaims::RunningRecording && it->seat != seat.keyingSeat()))
            return {};
        recordings.insert(it->recording);
    }
    return recordings.size() == 1 ? *recordings.cbegin() : QString();
}

void OrderConfirmation::restore(const std::vector<Marked>& marked) {
    PassengerModel& rows = m_list.model();
    for (const Marked& m : marked) {
        const int r = rows.rowOfUniqid(m.uniqid);
        if (r < 0) continue;
        rows.setCaption(r, m.caption, m.statusIcon);
        rows.setSubItem(r, PassengerRow::OrderID, m.orderId);
        rows.setTicked(r, m.ticked);
        m_list.setSelected(r, m.selected);
    }
}

void OrderConfirmation::fileRecording(const QString& order, const QList<qint64>& booked, const QString& kept) {
    const QString folder = m_group.recordFolder();
    if (folder.isEmpty()) return; // the group's name cannot hold recordings; the group bar has said so
    InstallLayout::makePrivateFolder(folder);
    const QString temp = m_group.tempRecordFile();
    // This call's recording: still in the temporary file, or kept when the call ended before the confirmation.
    QString source = m_recording.recordingOf(booked);
    if (source.isEmpty() && kept == SeatClaims::RunningRecording && QFileInfo::exists(temp)) source = temp;
    if (source.isEmpty()) {
        if (QFileInfo::exists(temp))
            setAsideTemp(order, temp);
        else
            m_recording.done();
        // Booked from the recording of an earlier call, kept and linked to these passengers: it is now the order's.
        const QString shared = RecordingPaths::sharedGroupFolder(m_group.name());
        const QString earlier = kept.isEmpty() || kept == SeatClaims::RunningRecording
                                    ? QString()
                                    : RecordingPaths::existingRecording(folder, shared, kept);
        if (!earlier.isEmpty()) fileFile(earlier, order, {});
        return; // otherwise booked without a recording
    }
    const QString incomplete = m_recording.incompleteCause();
    m_recording.done();
    fileFile(source, order, incomplete);
}

void OrderConfirmation::setAsideTemp(const QString& order, const QString& temp) {
    QWidget* owner = m_panel.window();
    // Not the call of these passengers: filed under this order number it would stand for a call it is not.
    const QString keptAs = m_recording.setAside();
    m_recording.done();
    if (keptAs.isEmpty())
        Prompt::error(owner, QStringLiteral("临时录音不是本次确认乘客的通话录音，无法另存，仍保留在\"%1\"。")
                                 .arg(QDir::toNativeSeparators(temp)));
    else
        Prompt::information(owner, QStringLiteral("临时录音是较早一次未确认订单号的通话录音，没有存为订单号\"%1\"的录音，"
                                                  "已另存为\"%2\"。")
                                       .arg(order, keptAs));
}

void OrderConfirmation::fileFile(const QString& source, const QString& order, const QString& incompleteCause) {
    QWidget* owner = m_panel.window();
    const QString folder = m_group.recordFolder();
    // A recording that stopped growing during its call is filed as incomplete, its marker beside it: the cause is
    // this call's, or the one a kept recording's marker holds.
    QString cause = incompleteCause;
    const QString markerBeside = RecordingPaths::incompleteMarker(source);
    if (cause.isEmpty()) {
        QFile marker(markerBeside);
        if (marker.open(QIODevice::ReadOnly)) {
            cause = QString::fromUtf8(marker.read(4096)).trimmed();
            cause.remove(0, cause.indexOf(QStringLiteral("：")) + 1);
            if (cause.isEmpty()) cause = QStringLiteral("录音中断");
        }
    }
    const auto marked = [&](const QString& filedAs) {
        QFile::remove(markerBeside);
        if (!cause.isEmpty()) CallRecording::markFile(filedAs, cause);
    };
    const auto tellRenamed = [&](const QString& filedAs) {
        if (QFileInfo(filedAs).fileName() != order + QStringLiteral(".wav"))
            Prompt::information(owner, QStringLiteral("订单号\"%1\"已有录音文件，本次录音另存为\"%2\"。")
                                           .arg(order, QFileInfo(filedAs).fileName()));
    };
    // With an office share the recording goes there, where every seat plays it; a share out of reach keeps it here.
    const QString shared = RecordingPaths::sharedGroupFolder(m_group.name());
    QString shareProblem;
    if (!shared.isEmpty()) {
        QString filedAs;
        if (ShareFiling::file(source, shared, order, &filedAs, &shareProblem)) {
            marked(filedAs);
            tellRenamed(filedAs);
            return;
        }
    }
    const QString target = RecordingPaths::unusedRecording(folder, order);
    if (target.isEmpty()) {
        Prompt::error(owner, RecordingPaths::unsafeOrderMessage(order) +
                                 QStringLiteral("录音仍保留在\"%1\"。").arg(QDir::toNativeSeparators(source)));
        return;
    }
    QString why;
    if (!FileWriter::moveIntoPlace(source, target, &why)) {
        Prompt::error(owner, QStringLiteral("录音文件无法保存为\"%1\"（%2），录音仍保留在\"%3\"。")
                                 .arg(QDir::toNativeSeparators(target), why, QDir::toNativeSeparators(source)));
        return;
    }
    marked(target);
    if (!shareProblem.isEmpty()) {
        Prompt::warning(owner, ShareFiling::keptLocallyMessage(shared, shareProblem, target));
        return;
    }
    tellRenamed(target);
}

void OrderConfirmation::showRecordingFlags(const QString& order, const QList<qint64>& booked,
                                            const std::vector<int>& seenAt) {
    // The list shows what is on disk now, not what the last reload found.
    const QString flag =
        RecordingFlag::text(m_group.recordFolder(), order, RecordingPaths::sharedGroupFolder(m_group.name()));
    PassengerModel& rows = m_list.model();
    std::vector<int> positions;
    positions.reserve(size_t(booked.size()));
    for (qsizetype k = 0; k < booked.size(); ++k)
        positions.push_back(rows.rowOfUniqid(booked[k], seenAt[size_t(k)]));
    PassengerModel::RowChange change;
    change.recording = flag;
    rows.changeRows(positions, change);
}

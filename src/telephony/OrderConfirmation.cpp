#include "telephony/OrderConfirmation.h"

#include "common/FileWriter.h"
#include "common/InstallLayout.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "datastore/SeatClaims.h"
#include "groups/SelectedGroup.h"
#include "passengers/RecordingFlag.h"
#include "telephony/BatchClaims.h"
#include "telephony/CallRecording.h"
#include "telephony/PassengerList.h"
#include "telephony/ShareFiling.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    // Follow the passengers by Uniqid: the list may change while a question is open.
    QList<qint64> ticked;
    for (int i : rows.tickedRows())
        ticked.append(rows.uniqid(i));
    QList<qint64> ids;
    std::vector<Marked> marked;
    // Rows are marked in bulk: one repaint and one selection change for all of them rather than one per row.
    // Before each question the rows marked so far are shown, as they would be row by row.
    std::vector<int> pending;
    PassengerModel::RowChange booked;
    booked.status = 2;
    booked.ticked = false;
    booked.orderId = order;
    const auto show = [&] {
        rows.changeRows(pending, booked);
        m_list.setSelected(pending, false);
        pending.clear();
    };
    std::vector<bool> selected = m_list.selectedFlags();
    for (qint64 id : ticked) {
        int r = rows.rowOfUniqid(id);
        if (r < 0) continue;
        if (!rows.subItem(r, PassengerRow::OrderID).isEmpty()) {
            show();
            const QString question = QStringLiteral("乘客: ") + rows.subItem(r, PassengerRow::Name) +
                                     QStringLiteral(" 已有订单号,是否要替换?");
            if (!Prompt::question(owner, question)) {
                restore(marked);
                return;
            }
            r = rows.rowOfUniqid(id);
            if (r < 0) continue;
            selected = m_list.selectedFlags();
        }
        ids.append(id);
        marked.push_back({id, rows.caption(r), rows.statusIcon(r), rows.subItem(r, PassengerRow::OrderID),
                          rows.isTicked(r), selected[size_t(r)]});
        pending.push_back(r);
    }
    show();
    if (ids.isEmpty()) {
        Prompt::warning(owner, QStringLiteral("请选择乘客."));
        return;
    }

    QList<qint64> lost;
    try {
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
        for (qint64 id : lost)
            ids.removeAll(id);
        Prompt::warning(owner, BatchClaims::lostMessage(rows, lost));
        if (ids.isEmpty())
            return;
    }

    m_api.stopRecord(m_connection.UboxHandle);
    fileRecording(order, ids);
    showRecordingFlags(order, ids);
    m_panel.Title->clear();
    m_panel.InputOrderID->clear();
    m_panel.ShowDigit->clear();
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

void OrderConfirmation::fileRecording(const QString& order, const QList<qint64>& booked) {
    const QString folder = m_group.recordFolder();
    if (folder.isEmpty()) return; // the group's name cannot hold recordings; the group bar has said so
    InstallLayout::makePrivateFolder(folder);
    const QString temp = m_group.tempRecordFile();
    QWidget* owner = m_panel.window();
    // This call's recording: still in the temporary file, or kept when the call ended before the confirmation.
    const QString source = m_recording.recordingOf(booked);
    if (source.isEmpty()) {
        if (!QFileInfo::exists(temp)) {
            m_recording.done();
            return; // booked without a recording
        }
        // Not the call of these passengers: filed under this order number it would stand for a call it is not.
        const QString keptAs = m_recording.setAside();
        m_recording.done();
        if (keptAs.isEmpty())
            Prompt::error(owner, QStringLiteral("临时录音不是本次确认乘客的通话录音,无法另存,仍保留在\"%1\".")
                                     .arg(QDir::toNativeSeparators(temp)));
        else
            Prompt::information(owner, QStringLiteral("临时录音是较早一次未确认订单号的通话录音,没有存为订单号\"%1\"的录音,"
                                                      "已另存为\"%2\".")
                                           .arg(order, keptAs));
        return;
    }
    // A recording that stopped growing during the call is filed as incomplete, its marker beside it.
    const QString incomplete = m_recording.incompleteCause();
    const auto marked = [&](const QString& filedAs) {
        QFile::remove(RecordingPaths::incompleteMarker(source));
        if (!incomplete.isEmpty()) CallRecording::markFile(filedAs, incomplete);
    };
    m_recording.done();
    const auto tellRenamed = [&](const QString& filedAs) {
        if (QFileInfo(filedAs).fileName() != order + QStringLiteral(".wav"))
            Prompt::information(owner, QStringLiteral("订单号\"%1\"已有录音文件,本次录音另存为\"%2\".")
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
                                 QStringLiteral("录音仍保留在\"%1\".").arg(QDir::toNativeSeparators(source)));
        return;
    }
    QString why;
    if (!FileWriter::moveIntoPlace(source, target, &why)) {
        Prompt::error(owner, QStringLiteral("录音文件无法保存为\"%1\"(%2),录音仍保留在\"%3\".")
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

void OrderConfirmation::showRecordingFlags(const QString& order, const QList<qint64>& booked) {
    // The list shows what is on disk now, not what the last reload found.
    const QString flag =
        RecordingFlag::text(m_group.recordFolder(), order, RecordingPaths::sharedGroupFolder(m_group.name()));
    PassengerModel& rows = m_list.model();
    std::vector<int> positions;
    positions.reserve(size_t(booked.size()));
    for (qint64 id : booked)
        positions.push_back(rows.rowOfUniqid(id));
    PassengerModel::RowChange change;
    change.recording = flag;
    rows.changeRows(positions, change);
}

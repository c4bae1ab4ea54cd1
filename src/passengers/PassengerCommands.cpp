#include "passengers/PassengerCommands.h"

#include "common/Guard.h"
#include "common/Prompt.h"
#include "datastore/Query.h"
#include "datastore/SeatClaims.h"
#include "datastore/SqlText.h"
#include "datastore/Transaction.h"
#include "passengers/PassengerPanel.h"

void PassengerCommands::N13Click() { m_panel.RzListView->selectAll(); }
void PassengerCommands::N14Click() { m_panel.model().setAllTicked(true); }
void PassengerCommands::N15Click() { m_panel.model().setAllTicked(false); }
void PassengerCommands::N17Click() { m_panel.model().setTickedRows(m_panel.selectedRows(), true); }
void PassengerCommands::N18Click() { m_panel.model().setTickedRows(m_panel.selectedRows(), false); }

void PassengerCommands::NSetStatus0Click(int tag) { SetStatus(tag); }

// Positions are valid only while the rows stay put, so the ids must be collected before rows are
// removed. SetStatus and N2Click turn away an empty selection before calling this.
QString PassengerCommands::uniqidList(const std::vector<int>& positions) const {
    QList<qint64> ids;
    ids.reserve(qsizetype(positions.size()));
    for (int p : positions)
        ids.append(m_panel.model().uniqid(p));
    return SqlText::idList(ids);
}

void PassengerCommands::SetStatus(int code) {
    if (code < 0 || code > 3)
        return;
    const std::vector<int> rows = m_panel.selectedRows();
    if (rows.empty()) {
        Prompt::warning(&m_panel, QStringLiteral("未选中任何项."));
        return;
    }
    const int status = code == 3 ? 0 : code;
    const QString text = PassengerModel::statusText(status);
    const QString addition = code == 3 ? QStringLiteral(",并清空订单号") : QString();
    // A status set by hand is the operator's word on a passenger keyed on a call never confirmed: booked (已订票), or
    // not booked (any other). Either way its mark ends; when it is not a booking, the question says how many it ends.
    QList<qint64> ids, keyed;
    for (int r : rows) {
        ids.append(m_panel.model().uniqid(r));
        if (m_panel.model().isKeyed(r)) keyed.append(ids.last());
    }
    QString question = QStringLiteral("是否要将选中项设为 ") + text + addition + QStringLiteral(" 状态?");
    if (!keyed.isEmpty() && status != 2)
        question += QStringLiteral("\n\n其中 %1 位乘客已在一次没有确认订单号的通话中拨号（已拨未确认）。"
                                   "设为该状态即表示铁路没有为他们订票，以后可以重新拨号。")
                        .arg(keyed.size());
    if (!Prompt::question(&m_panel, question))
        return;
    guarded(&m_panel, [&] {
        Transaction transaction;
        Query q;
        q.add(code == 3 ? QStringLiteral("Update _Customer Set Status=0,OrderID=''")
                        : QStringLiteral("Update _Customer Set Status=") + QString::number(code));
        q.add(QStringLiteral(" where Uniqid in (") + SqlText::idList(ids) + QLatin1Char(')'));
        q.execSQL();
        // Booked, a passenger's mark goes whether this list shows it or not; not booked, only the marks the
        // question named: one keyed at another seat since the list was read is left to an operator who sees it.
        const QList<qint64> released = SeatClaims::program().releaseKeyed(status == 2 ? ids : keyed);
        transaction.commit();
        for (qint64 id : released)
            m_panel.model().setKeyedRow(id, std::nullopt);
        // Only a stored change is shown: a failed statement leaves the rows as they were.
        PassengerModel::RowChange change;
        change.status = status;
        change.ticked = false;
        if (code == 3)
            change.orderId = QString();
        m_panel.model().changeRows(rows, change);
    });
}

void PassengerCommands::N2Click() {
    const std::vector<int> rows = m_panel.selectedRows();
    if (rows.empty()) {
        Prompt::warning(&m_panel, QStringLiteral("请选择要删除的项"));
        m_panel.RzListView->setFocus();
        return;
    }
    // A single row is named by its caption so the operator can recognise it; a larger selection is
    // given as a count.
    const QString question = rows.size() == 1
                                 ? QStringLiteral("是否要删除: ") + m_panel.model().caption(rows.front())
                                 : QStringLiteral("是否要删除选中的 %1 个项?").arg(rows.size());
    if (!Prompt::question(&m_panel, question))
        return;
    guarded(&m_panel, [&] {
        Query q;
        q.add(QStringLiteral("Delete From _Customer where Uniqid in (") + uniqidList(rows) + QLatin1Char(')'));
        q.execSQL();
        // Must follow the statement, since removal shifts the positions that uniqidList(rows)
        // translates.
        m_panel.model().removeRowsAt(rows);
        m_panel.setCount(m_panel.model().count());
    });
}

void PassengerCommands::R2Click() {
    // Passing the current keyword keeps the operator's search in force across the reload.
    guarded(&m_panel, [this] { m_panel.RefreshData(m_panel.keyword()); });
}

void PassengerCommands::ReleaseKeyedClick() {
    PassengerModel& model = m_panel.model();
    QList<qint64> ids;
    QString list;
    for (int r : m_panel.selectedRows()) {
        const SeatClaims::Keyed* mark = model.keyedMark(r);
        if (!mark) continue;
        ids.append(model.uniqid(r));
        if (ids.size() <= 10)
            list += QStringLiteral("\n%1  %2").arg(model.subItem(r, PassengerRow::Name), PassengerModel::keyedText(*mark));
    }
    if (ids.isEmpty()) {
        Prompt::warning(&m_panel, QStringLiteral("选中的乘客中没有“已拨未确认”的乘客。"));
        return;
    }
    if (ids.size() > 10) list += QStringLiteral("\n……共 %1 人").arg(ids.size());
    const QString question =
        QStringLiteral("以下乘客已在一次没有确认订单号的通话中拨号：") + list +
        QStringLiteral("\n\n请先播放该通话的录音核实。确认铁路没有为他们订票，把他们设为未订票（以后可以重新拨号）吗？");
    if (!Prompt::questionDefaultNo(&m_panel, question)) return;
    guarded(&m_panel, [&] {
        for (qint64 id : SeatClaims::program().releaseKeyed(ids))
            model.setKeyedRow(id, std::nullopt);
    });
}

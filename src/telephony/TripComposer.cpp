#include "telephony/TripComposer.h"

#include "common/Guard.h"
#include "groups/SelectedGroup.h"
#include "passengers/CardId.h"
#include "passengers/PassengerModel.h"
#include "telephony/BatchClaims.h"
#include "telephony/PanelLook.h"
#include "telephony/PassengerList.h"
#include "telephony/TelephonyPanel.h"

#include <QLabel>

#include <algorithm>

TripComposer::TripComposer(TelephonyPanel& panel, SelectedGroup& group, PassengerList& list)
    : m_panel(panel), m_group(group), m_list(list) {}

void TripComposer::showTrip(const QString& title, const QString& value) {
    m_panel.Title->setText(title);
    PanelLook::layoutDigits(m_panel, Qt::AlignHCenter, 48);
    PanelLook::setDigits(m_panel, value);
}

// A train number such as G1234 is shown as 1234.
void TripComposer::TB1Click() {
    // The train class letter has no key: only the digits are keyed, in their order.
    QString digits;
    for (const QChar c : m_group.trainNumber())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    showTrip(m_panel.TB1->text(), digits);
}

void TripComposer::TB2Click() {
    showTrip(m_panel.TB2->text(), m_group.date());
}
void TripComposer::RzToolButton29Click() {
    showTrip(m_panel.RzToolButton29->text(), m_group.fromStation());
}
void TripComposer::RzToolButton30Click() {
    showTrip(m_panel.RzToolButton30->text(), m_group.toStation());
}

void TripComposer::TB0Click() {
    m_panel.Title->setText(QStringLiteral("乘客数量"));
    PanelLook::layoutDigits(m_panel, Qt::AlignHCenter, 48);
    PassengerModel& rows = m_list.model();
    const std::vector<int> before = rows.tickedRows();
    const int limit = m_panel.CustomerCountTxt->value();
    const QString unprocessed = PassengerModel::statusText(0);
    // A passenger another seat dials cannot be ticked here, and one keyed on a call never confirmed may be booked
    // already: neither may be counted in what the line is told.
    std::vector<int> candidates;
    for (int i = 0; i < rows.count(); ++i)
        if (rows.caption(i) == unprocessed && !rows.isHeldElsewhere(i) && !rows.isKeyed(i)) candidates.push_back(i);
    std::vector<int> ticked;
    // Claimed before the count is keyed: out of reach of the office, nothing is ticked and the count not shown.
    if (!guarded(m_panel.window(), [&] { ticked = BatchClaims::claimUpTo(rows, candidates, limit); })) return;
    rows.setAllTicked(false);
    rows.setTickedRows(ticked, true);
    if (!ticked.empty()) m_list.setSelected(ticked.front(), true);
    PanelLook::setDigits(m_panel, QString::number(ticked.size()));
    tellTicked(before, ticked);
}

void TripComposer::tellTicked(const std::vector<int>& before, const std::vector<int>& ticked) {
    const PassengerModel& rows = m_list.model();
    QList<qint64> now, dropped;
    for (int r : ticked)
        now.append(rows.uniqid(r));
    for (int r : before)
        if (!std::binary_search(ticked.begin(), ticked.end(), r)) dropped.append(rows.uniqid(r));
    QString text = now.isEmpty() ? QStringLiteral("没有可勾选的未处理乘客。")
                                 : QStringLiteral("已勾选 %1 位未处理乘客：").arg(now.size()) +
                                       BatchClaims::names(rows, now) + QStringLiteral("。");
    // Ticks the operator set are taken away only in so many words.
    if (!dropped.isEmpty())
        text += QStringLiteral("已取消原先勾选的 %1 位：").arg(dropped.size()) + BatchClaims::names(rows, dropped) +
                QStringLiteral("。");
    m_lastSaid = text;
    m_panel.TB0->setToolTip(text);
    if (auto* tips = m_panel.window()->findChild<QLabel*>(QStringLiteral("_StatusTips"))) {
        tips->setText(text);
        tips->setToolTip(text);
    }
}

// Without a highlighted row the display keeps its content. An ID number is longer than the trip's
// answers, hence the smaller digits.
void TripComposer::RzListViewDblClick() {
    const std::vector<int> selected = m_list.selectedRows();
    if (selected.empty()) return;
    const PassengerRow& row = m_list.model().row(selected.front());
    m_panel.Title->setText(QStringLiteral("身份证号码 (") + row.sub[PassengerRow::Name] + QStringLiteral(")"));
    PanelLook::layoutDigits(m_panel, Qt::AlignLeft, 22);
    PanelLook::setDigits(m_panel, CardId::keys(row.sub[PassengerRow::CardID]));
}

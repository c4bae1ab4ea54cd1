/*
 * Turns the selected group and the passenger list into digits on the panel's large display, each
 * method replacing what the one before it showed. Title says what the digits are, and PanelLook
 * sets their layout before they are written. Only the passenger count changes anything else,
 * namely the ticks and the highlighted row.
 */
#include "telephony/TripComposer.h"

#include "groups/SelectedGroup.h"
#include "passengers/CardId.h"
#include "passengers/PassengerModel.h"
#include "telephony/PanelLook.h"
#include "telephony/PassengerList.h"
#include "telephony/TelephonyPanel.h"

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

// Earlier ticks are cleared first, so the number shown equals the rows ticked. With a limit of 3
// and four rows, where row 1 is processed and row 2 held elsewhere, rows 0 and 3 are ticked, row 0
// is selected and 2 is shown. With no match it shows 0.
void TripComposer::TB0Click() {
    m_panel.Title->setText(QStringLiteral("乘客数量"));
    PanelLook::layoutDigits(m_panel, Qt::AlignHCenter, 48);
    PassengerModel& rows = m_list.model();
    rows.setAllTicked(false);
    const int limit = m_panel.CustomerCountTxt->value();
    const QString unprocessed = PassengerModel::statusText(0);
    int count = 0;
    int first = -1;
    for (int i = 0; i < rows.count() && count < limit; ++i) {
        // A passenger another seat dials cannot be ticked here, so it must not be counted in what the line is told.
        if (rows.caption(i) != unprocessed || rows.isHeldElsewhere(i)) continue;
        rows.setTicked(i, true);
        if (first < 0) first = i;
        ++count;
    }
    if (first >= 0) m_list.setSelected(first, true);
    PanelLook::setDigits(m_panel, QString::number(count));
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

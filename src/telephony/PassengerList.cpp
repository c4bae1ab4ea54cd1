#include "telephony/PassengerList.h"

#include "passengers/PassengerPanel.h"

#include <QItemSelectionModel>

PassengerList::PassengerList(PassengerPanel& panel) : m_panel(panel) {}

PassengerModel& PassengerList::model() {
    return m_panel.model();
}

std::vector<int> PassengerList::selectedRows() const {
    return m_panel.selectedRows();
}

bool PassengerList::isSelected(int row) const {
    return m_panel.RzListView->selectionModel()->isRowSelected(row, {});
}

void PassengerList::setSelected(int row, bool selected) {
    const QModelIndex index = m_panel.model().index(row, 0);
    m_panel.RzListView->selectionModel()->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

/*
 * Translates between row numbers and the selection model of the passenger view, so that callers
 * read and change the highlight by row. Nothing is cached: each query asks the panel again, and
 * row numbers or flags a caller keeps do not follow later changes of the list.
 */
#include "telephony/PassengerList.h"

#include "passengers/PassengerPanel.h"

#include <QItemSelectionModel>

#include <algorithm>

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

std::vector<bool> PassengerList::selectedFlags() const {
    std::vector<bool> flags(size_t(m_panel.model().count()));
    for (int r : m_panel.selectedRows())
        flags[size_t(r)] = true;
    return flags;
}

void PassengerList::setSelected(int row, bool selected) { setSelected(std::vector<int>{row}, selected); }

void PassengerList::setSelected(const std::vector<int>& rows, bool selected) {
    if (rows.empty())
        return;
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // Neighbouring rows go in as one range: one change of the highlight, however many rows.
    const PassengerModel& model = m_panel.model();
    QItemSelection ranges;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        // Duplicates join the run as well as neighbours: {5, 2, 3, 3} is sorted to 2, 3, 3, 5 and
        // gives the ranges 2 to 3 and 5 to 5.
        while (j + 1 < sorted.size() && sorted[j + 1] <= sorted[j] + 1)
            ++j;
        ranges.select(model.index(sorted[i], 0), model.index(sorted[j], 0));
        i = j + 1;
    }
    // Rows widens the column 0 indexes to whole rows.
    m_panel.RzListView->selectionModel()->select(
        ranges, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

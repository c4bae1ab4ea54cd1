#include "passengers/PassengerListView.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelection>

void PassengerListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                    const QList<int>& roles) {
    // The rows never have children and all have one height, so nothing in the layout depends on their data; with
    // an assistive technology listening, it is told about every cell as usual.
    if (topLeft.row() == bottomRight.row() || topLeft.parent().isValid() || QAccessible::isActive()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    viewport()->update();
}

void PassengerListView::selectAll() {
    QAbstractItemModel* rows = model();
    if (!rows || !selectionModel() || selectionMode() != ExtendedSelection || rows->rowCount() == 0) {
        QTreeView::selectAll();
        return;
    }
    const QItemSelection all(rows->index(0, 0), rows->index(rows->rowCount() - 1, rows->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PassengerListView::setSelectionModel(QItemSelectionModel* selection) {
    QTreeView::setSelectionModel(selection);
    QItemSelectionModel* old = m_headerSelection;
    m_headerSelection = new QItemSelectionModel(selection->model(), this);
    header()->setSelectionModel(m_headerSelection);
    delete old;
}

#include "passengers/ListFollow.h"

#include "datastore/SeatClaims.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerPanel.h"
#include "passengers/PassengerQuery.h"

#include <QScrollBar>
#include <QSet>

namespace ListFollow {

void reload(PassengerPanel& panel) {
    PassengerModel& model = panel.model();
    QTreeView* view = panel.RzListView;
    QSet<qint64> ticked, selected;
    for (int r : model.tickedRows())
        ticked.insert(model.uniqid(r));
    for (int r : panel.selectedRows())
        selected.insert(model.uniqid(r));
    const QModelIndex current = view->currentIndex();
    const qint64 currentId = current.isValid() ? model.uniqid(current.row()) : -1;
    // The row at the top stays at the top, wherever rows came or went above it.
    const QModelIndex top = view->indexAt(QPoint(1, 1));
    const qint64 topId = top.isValid() ? model.uniqid(top.row()) : -1;
    const int scrolled = view->verticalScrollBar()->value();

    panel.RefreshData(panel.keyword());

    const auto group = PassengerQuery::groupId(panel.group().value());
    model.setHeldElsewhere(group ? SeatClaims::program().heldElsewhere(*group) : QHash<qint64, QString>{});
    std::vector<int> tick;
    QItemSelection selection;
    for (int r = 0; r < model.count(); ++r) {
        const qint64 id = model.uniqid(r);
        if (ticked.contains(id))
            tick.push_back(r);
        if (selected.contains(id))
            selection.select(model.index(r, 0), model.index(r, model.columnCount() - 1));
    }
    model.setTickedRows(tick, true);
    QItemSelectionModel* selecting = view->selectionModel();
    if (const int r = model.rowOfUniqid(currentId); r >= 0)
        selecting->setCurrentIndex(model.index(r, current.column()), QItemSelectionModel::NoUpdate);
    selecting->select(selection, QItemSelectionModel::ClearAndSelect);
    if (const int r = model.rowOfUniqid(topId); r >= 0)
        view->scrollTo(model.index(r, 0), QAbstractItemView::PositionAtTop);
    else
        view->verticalScrollBar()->setValue(scrolled);
}

} // namespace ListFollow

#include "passengers/ListFollow.h"

#include "passengers/PassengerPanel.h"

#include <QScrollBar>
#include <QSet>

namespace ListFollow {

void reload(PassengerPanel& panel) {
    PassengerModel& model = panel.model();
    PassengerListView* view = panel.RzListView;
    QSet<qint64> ticked, selected;
    for (int r : model.tickedRows())
        ticked.insert(model.uniqid(r));
    // This seat's own progress (a batch's 完成拨号, a number left out) lives only in the monitor cells: a batch dials
    // the ticked rows whose cell is empty, so a reload that blanked them would dial those passengers again.
    QHash<qint64, QString> monitors;
    for (int r = 0; r < model.count(); ++r)
        if (!model.isHeldElsewhere(r) && !model.subItem(r, PassengerRow::Monitor).isEmpty())
            monitors.insert(model.uniqid(r), model.subItem(r, PassengerRow::Monitor));
    for (int r : panel.selectedRows())
        selected.insert(model.uniqid(r));
    const QModelIndex current = view->currentIndex();
    const qint64 currentId = current.isValid() ? model.uniqid(current.row()) : -1;
    // The row at the top stays at the top, wherever rows came or went above it.
    const QModelIndex top = view->indexAt(QPoint(1, 1));
    const qint64 topId = top.isValid() ? model.uniqid(top.row()) : -1;
    const int scrolled = view->verticalScrollBar()->value();

    panel.RefreshData(panel.keyword());

    std::vector<int> tick;
    QItemSelection selection;
    for (int r = 0; r < model.count(); ++r) {
        const qint64 id = model.uniqid(r);
        if (ticked.contains(id))
            tick.push_back(r);
        if (selected.contains(id))
            selection.select(model.index(r, 0), model.index(r, model.columnCount() - 1));
        if (const auto own = monitors.constFind(id); own != monitors.cend() && !model.isHeldElsewhere(r))
            model.setSubItem(r, PassengerRow::Monitor, *own);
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

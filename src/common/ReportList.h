#pragma once
#include <QTreeView>

// The program's lists are report views: whole rows, several selectable, read-only, no tree decoration.
inline void makeReportList(QTreeView* list) {
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
}

#pragma once
#include <QStyledItemDelegate>

// Item delegate for the program's lists: a cell whose text is cut off shows its whole text as a tooltip. A tooltip
// the model gives for the cell (Qt::ToolTipRole, e.g. why an ID number is refused) is shown instead.
class CutOffTips : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tooltip for the cell drawn with option: the model's own, the whole text when cut off, else empty.
    QString tip(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

/*
 * Chooses and shows the tooltip of a list cell. tip() prefers the model's text, then the full text
 * if the cell is too narrow, and helpEvent() shows the result; other help events go to the base
 * class.
 */
#include "common/CutOffTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

QString CutOffTips::tip(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty())
        return own;
    // The style elides the text exactly when the cell is narrower than the room the item asks for.
    if (sizeHint(option, index).width() > option.rect.width())
        return index.data(Qt::DisplayRole).toString();
    return {};
}

bool CutOffTips::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                           const QModelIndex& index) {
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = tip(option, index);
    if (text.isEmpty()) {
        // Takes down a tooltip still showing from another cell.
        QToolTip::hideText();
        event->ignore();
    } else {
        // Given the cell's rectangle, Qt hides the tooltip once the mouse leaves it.
        QToolTip::showText(event->globalPos(), text, view, option.rect);
    }
    return true;
}

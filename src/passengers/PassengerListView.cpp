#include "passengers/PassengerListView.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelection>

PassengerListView::PassengerListView(QWidget* parent) : QTableView(parent) {
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false); // Tab goes on to the next control, as from the other lists
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setStretchLastSection(true);
    fitRowHeight();
}

void PassengerListView::fitRowHeight() {
    // The tallest cell a row can have: the status column's tick box, icon and text.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator |
                      QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("国");
    const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
}

void PassengerListView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
}

void PassengerListView::setSelectionModel(QItemSelectionModel* selection) {
    QTableView::setSelectionModel(selection);
    QItemSelectionModel* old = m_headerSelection;
    m_headerSelection = new QItemSelectionModel(selection->model(), this);
    horizontalHeader()->setSelectionModel(m_headerSelection);
    delete old;
}

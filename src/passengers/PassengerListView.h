#pragma once
#include <QTableView>

// The passenger list's view: a report of whole rows like the program's other lists, but a table underneath, since a
// table keeps nothing per row beyond its height while a tree keeps a layout entry of some forty bytes for every row,
// a large part of what a group of 100,000 passengers costs. All rows have the one height a tick box, an icon and a
// line of text need, as the other lists' rows do.
//
// The column header keeps a selection of its own (always empty): with the view's, each repaint after a change of
// selection asked, per column, whether every one of the rows is selected, a pass over all rows for each column just
// to shade the header sections.
class PassengerListView : public QTableView {
    Q_OBJECT
public:
    explicit PassengerListView(QWidget* parent = nullptr);

    // The column header, as the program's other lists name theirs.
    QHeaderView* header() const { return horizontalHeader(); }

    void setSelectionModel(QItemSelectionModel* selection) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitRowHeight();

    QItemSelectionModel* m_headerSelection = nullptr;
};

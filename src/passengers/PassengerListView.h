#pragma once
#include <QTreeView>

// The passenger list's view. Ticking, re-statusing or booking whole spans of a list of 100,000 rows changes them in
// one notice; the stock view would then work out, row by row, which part of the screen those rows cover, although
// at most a screenful of them can show. Here such a change repaints what is visible. Selecting all rows likewise
// goes in as the one range it ends up as, not built up row by row. The header keeps a selection of its own (always
// empty): with the view's, each repaint after a change of selection asked, per column, whether every one of the rows
// is selected, a pass over all rows for each column just to shade the header sections.
class PassengerListView : public QTreeView {
    Q_OBJECT
public:
    explicit PassengerListView(QWidget* parent = nullptr) : QTreeView(parent) {}

    void selectAll() override;
    void setSelectionModel(QItemSelectionModel* selection) override;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;

private:
    QItemSelectionModel* m_headerSelection = nullptr;
};

#pragma once
#include "passengers/PassengerModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <vector>

class SelectedGroup;
class ProcessPanel;

// The centre of the main window: status filter and keyword search, the passenger list and its count line.
class PassengerPanel : public QWidget {
    Q_OBJECT
public:
    PassengerPanel(SelectedGroup& group, ProcessPanel& progress, QWidget* parent = nullptr);

    // Reloads the list of the selected group with the status filter and keyword.
    void RefreshData(const QString& keyword);
    QString keyword() const { return Keyword->text(); }

    PassengerModel& model() { return m_model; }
    // Positions of the highlighted rows, top to bottom.
    std::vector<int> selectedRows() const;

    QComboBox* Status;
    QToolButton* PlaySound; // the playback room drives it
    QLineEdit* Keyword;
    QPushButton* SourceSearch;
    QTreeView* RzListView;
    QLabel* PanelDetail;
    QMenu* PopupMenu;

signals:
    void rowDoubleClicked(int row);

private:
    void buildPopupMenu();
    void setCount(int n);

    SelectedGroup& m_group;
    ProcessPanel& m_progress;
    PassengerModel m_model;
};

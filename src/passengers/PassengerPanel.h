#pragma once
#include "passengers/PassengerListView.h"
#include "passengers/PassengerModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class SelectedGroup;
class ProcessPanel;
class PassengerCommands;
class PassengerEdits;
class PassengerExport;
class PassengerImport;

// The centre of the main window: status filter and keyword search, the passenger list and its count line.
// The context menu's commands, the import and the export live in their own classes, owned here.
class PassengerPanel : public QWidget {
    Q_OBJECT
public:
    PassengerPanel(SelectedGroup& group, ProcessPanel& progress, QWidget* parent = nullptr);
    ~PassengerPanel() override;

    // Reloads the list of the selected group with the status filter and keyword. Database errors throw DbError
    // (the list is then left empty and the progress panel hidden).
    void RefreshData(const QString& keyword);
    QString keyword() const { return Keyword->text(); }

    // The three search triggers: each reloads with the keyword as typed (errors are shown, not thrown).
    void SourceSearchClick();
    void StatusChange();
    // Only Enter (or the keypad's Enter) reloads; true when the key was taken.
    bool KeywordKeyPress(int key);

    PassengerModel& model() { return m_model; }
    const PassengerModel& model() const { return m_model; }
    SelectedGroup& group() { return m_group; }
    ProcessPanel& progress() { return m_progress; }
    // Positions of the highlighted rows, top to bottom.
    std::vector<int> selectedRows() const;
    // The count line: " 共 " + n + " 项".
    void setCount(int n);

    PassengerCommands& commands() { return *m_commands; }
    PassengerEdits& edits() { return *m_edits; }
    PassengerExport& exporter() { return *m_export; }
    PassengerImport& importer() { return *m_import; }

    QComboBox* Status;
    QToolButton* PlaySound; // the playback room drives it
    QLineEdit* Keyword;
    QPushButton* SourceSearch;
    PassengerListView* RzListView;
    QLabel* PanelDetail;
    QMenu* PopupMenu;

signals:
    void rowDoubleClicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPopupMenu();
    void connectPopupMenu();
    void reloadShowingErrors();
    // Marks the passengers other seats hold, and looks again when the first of their claims lapses.
    void markHeld(qint64 group);
    void claimsLapsed();

    SelectedGroup& m_group;
    ProcessPanel& m_progress;
    PassengerModel m_model;
    std::unique_ptr<PassengerCommands> m_commands;
    std::unique_ptr<PassengerEdits> m_edits;
    std::unique_ptr<PassengerExport> m_export;
    std::unique_ptr<PassengerImport> m_import;
    QTimer m_lapse;
    qint64 m_lapseGroup = -1;
};

#pragma once
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

class TfrmGroupModi;

// The group administration window: lists every group and adds, changes, deletes and imports them.
class TfrmGroupAdmin : public QDialog {
    Q_OBJECT
public:
    // Where a row keeps its group's Uniqid (it has no column).
    static constexpr int UniqidRole = Qt::UserRole;

    explicit TfrmGroupAdmin(QWidget* parent = nullptr);

    void FormShow();
    // Reloads the group list, newest first, and the count in the status bar.
    void RefreshData();
    void AddClick();
    void ModiClick();
    void DelClick();
    void N6Click();
    void CloseClick();
    void ImportClick();

    // The group dialog, created on first use and kept for the rest of the run.
    TfrmGroupModi* groupModi();

    QToolBar* Toolbar;
    QToolButton* Add;
    QToolButton* Modi;
    QToolButton* Del;
    QToolButton* Import;
    QToolButton* Close;
    QTreeWidget* RzListView;
    QStatusBar* StatusBar;
    QLabel* StatusPanel;
    QMenu* PopupMenu;
    QAction* N6;
    QFrame* ProcessPanel;
    QLabel* lblCaption;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Shows the dialog for the caller's mode and reloads the list when a group was written.
    void runGroupModi();
    void showProgress(const QString& text);
    void setProgress(const QString& text);
    void hideProgress();

    TfrmGroupModi* m_modi = nullptr;
};

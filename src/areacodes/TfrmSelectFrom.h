#pragma once
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <vector>

class AreaCodeEntry;
class TfrmEditFrom;

// The area-code picker "选择区号": lists the rows of its current query, applies pick / none / cancel to the
// area-code entry of the main window, and adds, changes, deletes and imports area codes.
class TfrmSelectFrom : public QDialog {
    Q_OBJECT
public:
    static inline const QString AllRows = QStringLiteral("select * from _areanumber");

    explicit TfrmSelectFrom(AreaCodeEntry& entry);
    ~TfrmSelectFrom() override;

    // The statement that fills the list; kept until the next caller sets it or a change resets it to AllRows.
    void setCurrentQuery(const QString& sql) { m_currentQuery = sql; }
    QString currentQuery() const { return m_currentQuery; }

    // Top-left corner for a window of this size shown next to the pointer, kept inside the screen.
    static QPoint placeNear(const QPoint& pointer, const QSize& window, const QRect& screen);

    void FormShow();
    void RefreshData();
    void RzToolButton1Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N5Click();
    void SelectedClick();
    void NULLClick();
    void CancelClick();
    void RzListViewDblClick();
    void RzListViewKeyPress(int key);

    // Positions of the highlighted rows, top to bottom.
    std::vector<int> selectedRows() const;
    // Created on first use and kept.
    TfrmEditFrom& editForm();

    QToolButton* OP;
    QToolButton* RzToolButton1;
    QMenu* PopupMenu;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N5;
    QAction* N7;
    QTreeWidget* RzListView;
    QPushButton* NULL_; // "_NULL"
    QPushButton* Selected;
    QPushButton* Cancel;

    // QDialog: Escape and closing the window are the cancel outcome.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void resetAndRefresh();
    void import(const QString& path);

    AreaCodeEntry& m_entry;
    QString m_currentQuery = AllRows;
    std::unique_ptr<TfrmEditFrom> m_edit;
};

#pragma once
#include "sheets/preview/ImportReading.h"
#include "sheets/preview/PreviewTable.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

// What an import would store, shown before anything is stored: the sheet (a choice among the visible ones), the
// header row found, which column is which, every row with what becomes of it, and a summary naming the rows left
// out. The file is read on the window's own thread a little at a time, so the first rows show at once and the summary
// fills in with the progress; 取消 works all the while. 确定 is offered once the whole sheet is read and nothing in it
// is refused; stored() then gives exactly the rows shown as imported.
namespace Sheets {

class ImportPreview : public QDialog {
    Q_OBJECT
public:
    // fileName is shown as the file's name; the source and rules must outlive the window.
    ImportPreview(QWidget* owner, const QString& title, const QString& fileName, Source& source, ImportRules& rules);

    // Reading has come to the end of the sheet (or failed).
    bool finished() const { return m_reading.finished(); }
    const ImportReading& reading() const { return m_reading; }
    bool takeDuplicates() const;
    bool takeUnchecked() const;
    // The rows to store, with the choices made.
    PlannedRows stored() const;

    // How long one slice of reading runs before the window takes its events again.
    static constexpr int SliceMs = 40;

signals:
    void readingFinished();

private:
    void startSheet(int choice);
    void readSlice();
    void showFound();
    void showSummary();

    ImportReading m_reading;
    QString m_hint;
    PreviewTable* m_table = nullptr;
    QList<int> m_sheets;
    QTimer m_slices;
    QComboBox* Sheet = nullptr;
    QLabel* Header = nullptr;
    QLabel* Columns = nullptr;
    QTableView* Rows = nullptr;
    QLabel* Summary = nullptr;
    QCheckBox* TakeDuplicates = nullptr;
    QCheckBox* TakeUnchecked = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
};

} // namespace Sheets

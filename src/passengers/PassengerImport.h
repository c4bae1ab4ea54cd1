#pragma once
#include "sheets/preview/PlannedRows.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class PassengerPanel;

// "导入乘客资料": passengers from a CSV file or a spreadsheet into the selected group. The preview shows what would be
// stored; 确定 stores exactly that in one transaction, 取消 stores nothing; then the list's reload.
class PassengerImport {
public:
    explicit PassengerImport(PassengerPanel& panel) : m_panel(panel) {}

    // The group selector, which takes the focus when there is no group to import into.
    void setGroupSelector(QWidget* selector) { m_selector = selector; }

    void ImportDetailClick();

    // The whole file read as the preview reads it, with its choices left as they first stand (duplicates and IDs that
    // fail their check left out), and stored as it is read, in one transaction; returns how many were stored and, on
    // a failure, its text in *error: then nothing is stored.
    int importFile(const QString& path, qint64 groupId, QString* error);
    // Stores the rows in the group in one transaction: all of them, or on a failure (its text in *error) or a cancel
    // none. Rows that fail the ID check carry the reason as their remark. Progress goes to the list's progress panel,
    // and to a dialog with 取消 when it takes long.
    int store(const Sheets::PlannedRows& rows, qint64 groupId, QString* error);
    // Of the last import: the operator cancelled it; the file itself could not be read (not a regular file,
    // missing, no permission) or the database file is in trouble, so it was never a matter of the file's content.
    bool cancelled() const { return m_cancelled; }
    bool unreadable() const { return m_unreadable; }

private:
    PassengerPanel& m_panel;
    QPointer<QWidget> m_selector;
    bool m_cancelled = false;
    bool m_unreadable = false;
};

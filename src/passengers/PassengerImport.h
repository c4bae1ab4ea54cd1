#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

class PassengerPanel;

// "导入乘客资料": passengers from a comma-separated file (header line, then sequence number, name, ID number) into
// the selected group, then the list's reload.
class PassengerImport {
public:
    explicit PassengerImport(PassengerPanel& panel) : m_panel(panel) {}

    // The group selector, which takes the focus when there is no group to import into.
    void setGroupSelector(QWidget* selector) { m_selector = selector; }

    void ImportDetailClick();

    // Stores the file's passengers in the group; returns how many were stored and, on a failure, its text in
    // *error (the lines before the failing one stay stored). Progress goes to the list's progress panel, and to a
    // dialog with 取消 when it takes long; a cancelled import stores nothing.
    int importFile(const QString& path, qint64 groupId, QString* error);
    // Of the last importFile(): the operator cancelled it; the file itself could not be read (not a regular file,
    // missing, no permission) or the database file is in trouble, so it was never a matter of the file's content.
    bool cancelled() const { return m_cancelled; }
    bool unreadable() const { return m_unreadable; }

    // The insert of one line's fields; more or fewer than three fields make the statement fail in the engine.
    static QString insertStatement(const QStringList& fields, qint64 groupId);

private:
    PassengerPanel& m_panel;
    QPointer<QWidget> m_selector;
    bool m_cancelled = false;
    bool m_unreadable = false;
};

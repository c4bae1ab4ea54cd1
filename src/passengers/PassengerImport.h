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
    // *error (the lines before the failing one stay stored). Progress goes to the list's progress panel.
    int importFile(const QString& path, qint64 groupId, QString* error);

    // The insert of one line's fields; more or fewer than three fields make the statement fail in the engine.
    static QString insertStatement(const QStringList& fields, qint64 groupId);

private:
    PassengerPanel& m_panel;
    QPointer<QWidget> m_selector;
};

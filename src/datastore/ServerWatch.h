#pragma once
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

class Connection;

// Follows the office server for the program: what other seats change (the server announces it), and the connection
// itself (lost, back). On the local file nothing ever changes behind the program's back and it stays silent.
// Announcements are gathered for a moment so that a whole import or batch reloads a list once.
class ServerWatch : public QObject {
    Q_OBJECT
public:
    // On the data module's connection as it is now; tests may give their own.
    explicit ServerWatch(QObject* parent = nullptr);
    ServerWatch(Connection& connection, QObject* parent);
    ~ServerWatch() override;

    // Handlers of the socket and the timers, callable by tests.
    void readAnnouncements();
    void emitGathered();
    void checkConnection();

signals:
    void groupChanged(qint64 group); // another seat changed passengers or claims of the group
    void groupsChanged();            // another seat added, renamed or deleted a group
    void connectionLost(const QString& text);
    void connectionBack(); // the connection was reopened: what is on screen may be out of date

private:
    ServerWatch(Connection* connection, QObject* parent);
    void listen();

    Connection* m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_gather;
    QTimer m_check;
    QTimer m_queued;
    QTimer m_renew;
    QSet<qint64> m_groups;
    bool m_groupsChanged = false;
    bool m_lost = false;
    int m_generation = 0; // of the connection the announcements are asked on
};

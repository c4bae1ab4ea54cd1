#pragma once
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

// What the operator sees while the program waits for the office server longer than a moment: made after about a
// second of one wait, gone when the wait ends. cancelled() answers true once the operator pressed 取消.
class ServerWaitView {
public:
    virtual ~ServerWaitView() = default;
    virtual bool cancelled() = 0;
};

// One wait for the office server: a statement's answer, a connection being made. It never holds the window: on the
// GUI thread the window's events go on being handled while the socket is waited for (the operator's input after the
// view shows, which is modal, so that nothing else starts on the connection meanwhile), and it ends at its deadline
// whatever the server does. Off the GUI thread (the start-up's opening, tools) it waits on the socket alone.
class ServerWait {
public:
    enum class Outcome { Ready, Cancelled, Late };
    // Background waits (the program's own checks, nothing the operator asked for) show no view and let every event
    // through.
    ServerWait(const QString& label, qint64 deadlineMs, bool background = false);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // Waits until socket can be read (or written) or the wait ends: Cancelled once the operator asked to stop, Late
    // once the deadline passed.
    Outcome wait(int socket, bool write = false);
    // After a cancel: the server is given graceMs more to answer it; the view is not shown again.
    void extend(qint64 graceMs);
    qint64 elapsed() const { return m_clock.elapsed(); }

    using ViewMaker = std::function<std::unique_ptr<ServerWaitView>(const QString& label)>;
    // The program's view (a progress dialog with 取消); without one, waits show nothing.
    static void setViewMaker(ViewMaker maker);
    // How long a wait runs before its view shows (tests make it short).
    static void setShowAfter(int milliseconds);

private:
    bool onGuiThread() const;

    QString m_label;
    qint64 m_deadline;
    bool m_background;
    bool m_viewDone = false; // shown once and put away (a cancel): never again in this wait
    QElapsedTimer m_clock;
    std::unique_ptr<ServerWaitView> m_view;
};

#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

// Work on the GUI thread that may take long (an import of a million lines, a big export): once it has run for a
// moment it shows a progress dialog with 取消, modal to its window, and between steps it lets the window repaint and
// take the cancel. The work itself decides what a cancel undoes.
class LongTask {
public:
    LongTask(QWidget* owner, const QString& label, int total);
    ~LongTask();
    LongTask(const LongTask&) = delete;
    LongTask& operator=(const LongTask&) = delete;

    // Reports done of total; false once the operator has cancelled.
    bool step(int done);
    bool cancelled() const { return m_cancelled; }
    // From here the work can no longer be taken back (pages already handed to a printer): 取消 goes away and step()
    // answers true to the end.
    void lockIn();
    // A progress display of the window's own that says the same: hidden while the dialog shows, so that the
    // operator sees one progress, not two over each other.
    void standsFor(QWidget* display) { m_standsFor = display; }

    // How long work runs before the dialog shows (tests set 0 to meet the dialog at once and to let events through at
    // every step).
    static void setShowAfter(int milliseconds);

private:
    QPointer<QWidget> m_owner;
    QString m_label;
    int m_total;
    QElapsedTimer m_clock;
    qint64 m_lastEvents = 0;
    bool m_cancelled = false;
    bool m_lockedIn = false;
    QPointer<QProgressDialog> m_dialog;
    QPointer<QWidget> m_standsFor;
};

#include "common/LongTask.h"

#include "common/ProgressLook.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace {

int showAfter = 1000;
// Often enough that the window follows the mouse, seldom enough that the events cost nothing beside the work.
constexpr qint64 EventsEveryMs = 50;

} // namespace

void LongTask::setShowAfter(int milliseconds) {
    showAfter = milliseconds;
}

LongTask::LongTask(QWidget* owner, const QString& label, int total) : m_owner(owner), m_label(label), m_total(total) {
    m_clock.start();
}

LongTask::~LongTask() {
    delete m_dialog.data();
}

void LongTask::lockIn() {
    m_lockedIn = true;
    if (m_dialog) m_dialog->setCancelButton(nullptr);
}

bool LongTask::step(int done) {
    if (m_cancelled) return false;
    const qint64 now = m_clock.elapsed();
    // Tests (showAfter 0) have their events at every step, so that a cancel lands at the step they choose.
    if (showAfter > 0 && now - m_lastEvents < EventsEveryMs) return true;
    m_lastEvents = now;
    if (!m_dialog && now >= showAfter) {
        m_dialog = new QProgressDialog(m_label, m_lockedIn ? QString() : QStringLiteral("取消"), 0, m_total, m_owner);
        m_dialog->setObjectName(QStringLiteral("LongTaskProgress"));
        m_dialog->setWindowTitle(QStringLiteral("请稍候"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        auto* bar = new QProgressBar(m_dialog);
        makeProgressTextReadable(bar);
        m_dialog->setBar(bar);
        m_dialog->setRange(0, m_total); // the range is the bar's: a new bar comes with its own
        if (m_standsFor) m_standsFor->hide();
        m_dialog->show();
    }
    if (m_dialog) m_dialog->setValue(done);
    QCoreApplication::processEvents();
    m_cancelled = !m_lockedIn && m_dialog && m_dialog->wasCanceled();
    return !m_cancelled;
}

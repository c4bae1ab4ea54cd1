#pragma once
#include "common/LongTask.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <functional>

// Presses 取消 on the long-work progress dialog once when(dialog) holds; the dialog shows at once and the work lets
// events through at every step while this lives. label is the dialog's text when it was cancelled (empty: never).
class LongTaskCancel {
public:
    explicit LongTaskCancel(std::function<bool(QProgressDialog&)> when) : m_when(std::move(when)) {
        LongTask::setShowAfter(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(0);
    }
    ~LongTaskCancel() { LongTask::setShowAfter(1000); }
    LongTaskCancel(const LongTaskCancel&) = delete;
    LongTaskCancel& operator=(const LongTaskCancel&) = delete;

    QString label;

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (!dialog || dialog->objectName() != QStringLiteral("LongTaskProgress") || !dialog->isVisible() ||
                !m_when(*dialog))
                continue;
            label = dialog->labelText();
            m_poll.stop();
            dialog->cancel();
            return;
        }
    }

    std::function<bool(QProgressDialog&)> m_when;
    QTimer m_poll;
};

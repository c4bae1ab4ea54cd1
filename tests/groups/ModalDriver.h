#pragma once
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <functional>

// Acts on the next modal window of type W once its event loop runs; the window is closed afterwards if the action
// left it open, so a failed check inside the action cannot hang the test.
template <class W> void whenModal(std::function<void(W*)> action) {
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        W* w = qobject_cast<W*>(modal);
        if (!w) {
            QTest::qFail("the expected modal window is not showing", __FILE__, __LINE__);
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            return;
        }
        action(w);
        if (w->isVisible())
            w->reject();
    });
}

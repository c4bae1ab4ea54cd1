/*
 * Shows a picture of fixed size and calls createMain from a timer one second later, so the splash
 * can be painted before that call holds up the event loop. Being shown starts the timer; its
 * timeout replaces the splash with the main window, or reports an exception and ends the program
 * with code 1.
 */
#include "shell/TfrmLoginShow.h"

#include "common/Guard.h"
#include "common/Icons.h"
#include "common/Prompt.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

TfrmLoginShow::TfrmLoginShow(std::function<QWidget*()> createMain, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen), m_createMain(std::move(createMain)) {
    setObjectName(QStringLiteral("frmLoginShow"));
    auto* picture = new QLabel(this);
    picture->setPixmap(Icons::splash());
    picture->setGeometry(0, 0, 467, 307);
    auto* loading = new QLabel(QStringLiteral("Loading..."), this);
    loading->setStyleSheet(QStringLiteral("color: white;"));
    loading->move(21, 277);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("_Timer"));
    Timer->setInterval(1000);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TfrmLoginShow::TimerTimer);
}

void TfrmLoginShow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

void TfrmLoginShow::FormShow() {
    Timer->start();
    setFixedSize(467, 307);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmLoginShow::TimerTimer() {
    Timer->stop();
    try {
        QWidget* main = m_createMain();
        if (!main)
            return; // the program is ending: the database could not be opened
        // Hidden only once createMain has returned: the splash stays up during the work and is
        // still there as the parent of an error message.
        hide();
        // Without a window manager "maximized" means nothing: start from the whole screen anyway.
        if (QScreen* s = main->screen())
            main->setGeometry(s->availableGeometry());
        main->showMaximized();
    } catch (const std::exception& e) {
        Prompt::message(this, QStringLiteral("错误"), errorText(e), Prompt::Icon::Critical);
        QApplication::exit(1);
    }
}

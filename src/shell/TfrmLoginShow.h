#pragma once
#include <QTimer>
#include <QWidget>

#include <functional>

// The splash window shown while the database opens; its one-shot timer brings up the main window.
class TfrmLoginShow : public QWidget {
    Q_OBJECT
public:
    // createMain gives the main window (it may throw: the error ends the program; no window: the end is already
    // requested); the splash then hides and shows it maximized.
    explicit TfrmLoginShow(std::function<QWidget*()> createMain, QWidget* parent = nullptr);

    void FormShow();
    void TimerTimer();
    QTimer* Timer;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::function<QWidget*()> m_createMain;
};

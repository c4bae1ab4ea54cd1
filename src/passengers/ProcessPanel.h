#pragma once
#include <QFrame>
#include <QLabel>

// The floating "working" panel shown in the middle of the window while a long operation runs.
class ProcessPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProcessPanel(QWidget* parent);
    void showText(const QString& text);
    void setText(const QString& text); // also lets the panel repaint during a long loop
    void finish();
    QLabel* lblCaption;

private:
    void timerEvent(QTimerEvent*) override;
    QLabel* m_spinner;
    int m_frame = 0;
    int m_timer = 0;
};

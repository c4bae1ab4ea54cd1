#pragma once
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>

// The floating "working" panel shown in the middle of the window while a long operation runs.
class ProcessPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProcessPanel(QWidget* parent);
    void showText(const QString& text);
    void setText(const QString& text); // also lets the panel repaint during a long loop
    // prefix + "(" + number + "/" + total + ")", set once per step of a long loop. The text is kept every step but
    // painted only a few times a second: painting it 100,000 times would cost more than the work it reports.
    void setProgress(const QString& prefix, qint64 number, qint64 total);
    // The text last set, painted or not.
    QString text() const;
    void finish();
    QLabel* lblCaption;

private:
    void timerEvent(QTimerEvent*) override;
    void paintText(const QString& text);
    void nextFrame();
    QLabel* m_spinner;
    int m_frame = 0;
    int m_timer = 0;
    QString m_prefix;
    qint64 m_number = -1; // -1: the text is m_prefix alone
    qint64 m_total = 0;
    QElapsedTimer m_sincePaint;
};

// Shows the panel for the life of one operation and hides it however the operation ends.
class ProcessShown {
public:
    ProcessShown(ProcessPanel& panel, const QString& text) : m_panel(panel) { panel.showText(text); }
    ~ProcessShown() { m_panel.finish(); }
    ProcessShown(const ProcessShown&) = delete;
    ProcessShown& operator=(const ProcessShown&) = delete;

private:
    ProcessPanel& m_panel;
};

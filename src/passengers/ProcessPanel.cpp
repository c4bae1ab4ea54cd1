/*
 * Shows a small framed panel with a caption and a turning symbol, and keeps it moving while the
 * GUI thread is busy. Showing starts a timer for the animation; text updates during a loop repaint
 * directly and advance the symbol themselves. A clock restarted at each paint limits how often
 * progress is drawn, and finishing stops the timer and hides the panel.
 */
#include "passengers/ProcessPanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>

namespace {
// How often a long loop's progress text is painted.
constexpr qint64 PaintIntervalMs = 50;
} // namespace

ProcessPanel::ProcessPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("_ProcessPanel"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* row = new QHBoxLayout(this);
    m_spinner = new QLabel(this);
    m_spinner->setFixedWidth(20);
    lblCaption = new QLabel(QStringLiteral("正在处理中..."), this);
    lblCaption->setObjectName(QStringLiteral("_lblCaption"));
    row->addWidget(m_spinner);
    row->addWidget(lblCaption, 1);
    resize(320, 48);
    hide();
}

void ProcessPanel::showText(const QString& text) {
    m_prefix = text;
    // Drops any earlier count, so text() returns the caption alone.
    m_number = -1;
    lblCaption->setText(text);
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
    raise();
    show();
    // The caller works without returning to the event loop: paint now or the panel never appears.
    repaint();
    m_sincePaint.start();
    // A second showText() before finish() keeps the running timer; starting another would lose the
    // id of the first.
    if (!m_timer)
        m_timer = startTimer(120);
}

void ProcessPanel::setText(const QString& text) {
    m_prefix = text;
    m_number = -1;
    paintText(text);
}

void ProcessPanel::setProgress(const QString& prefix, qint64 number, qint64 total) {
    m_prefix = prefix;
    m_number = number;
    m_total = total;
    // The last step is painted whatever the clock says, so a finished loop ends on 500/500 rather
    // than an earlier count. With 1 ms steps, about one in fifty is painted.
    if (number == total || !m_sincePaint.isValid() || m_sincePaint.elapsed() >= PaintIntervalMs)
        paintText(text());
}

QString ProcessPanel::text() const {
    if (m_number < 0)
        return m_prefix;
    return m_prefix + QLatin1Char('(') + QString::number(m_number) + QLatin1Char('/') + QString::number(m_total) +
           QLatin1Char(')');
}

void ProcessPanel::paintText(const QString& text) {
    lblCaption->setText(text);
    if (isVisible()) {
        // No timer fires while a loop holds the GUI thread: the animation moves on with the text instead.
        nextFrame();
        repaint();
    }
    m_sincePaint.start();
}

void ProcessPanel::finish() {
    if (m_timer)
        killTimer(m_timer);
    // Zero means no timer: a repeated finish() has nothing to kill, and the next showText() starts
    // a new one.
    m_timer = 0;
    hide();
}

void ProcessPanel::timerEvent(QTimerEvent*) { nextFrame(); }

void ProcessPanel::nextFrame() {
    static const QString frames[] = {QStringLiteral("◐"), QStringLiteral("◓"), QStringLiteral("◑"),
                                     QStringLiteral("◒")};
    // The counter runs on across operations; the remainder picks one of the four frames, so 5
    // shows the second.
    m_spinner->setText(frames[m_frame++ % 4]);
}

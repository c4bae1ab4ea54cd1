#include "passengers/ProcessPanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>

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
    lblCaption->setText(text);
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
    raise();
    show();
    if (!m_timer)
        m_timer = startTimer(120);
}

void ProcessPanel::setText(const QString& text) {
    lblCaption->setText(text);
    if (isVisible())
        lblCaption->repaint();
}

void ProcessPanel::finish() {
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    hide();
}

void ProcessPanel::timerEvent(QTimerEvent*) {
    static const QString frames[] = {QStringLiteral("◐"), QStringLiteral("◓"), QStringLiteral("◑"),
                                     QStringLiteral("◒")};
    m_spinner->setText(frames[m_frame++ % 4]);
}

/*
 * A fixed-height text box, hidden at first, that collects lines and returns them as a list, its
 * starting text included.
 */
#include "common/DebugMemo.h"

DebugMemo::DebugMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("_Debug"));
    setPlainText(QStringLiteral("_Debug"));
    setFixedHeight(149);
    setVisible(false);
}

void DebugMemo::addLine(const QString& line) { appendPlainText(line); }

QStringList DebugMemo::lines() const { return toPlainText().split(QLatin1Char('\n')); }

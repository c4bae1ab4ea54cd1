/*
 * Draws the bar through a style sheet of its own, which replaces any sheet the bar had before.
 */
#include "common/ProgressLook.h"

#include <QProgressBar>

void makeProgressTextReadable(QProgressBar* bar) {
    bar->setStyleSheet(QStringLiteral(
        "QProgressBar { color: rgb(20,20,20); background: rgb(250,250,250); border: 1px solid rgb(160,160,160);"
        " border-radius: 2px; text-align: center; }"
        "QProgressBar::chunk { background: rgb(166,214,166); }"));
}

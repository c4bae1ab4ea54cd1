/*
 * Starts the updater: QApplication must exist before the font and window, and its event loop runs
 * until exit.
 */
#include "common/AppInfo.h"
#include "updater/TfrmUpdate.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    AppInfo::initFromRunningExecutable();
    TfrmUpdate frmUpdate;
    frmUpdate.show();
    return QApplication::exec();
}

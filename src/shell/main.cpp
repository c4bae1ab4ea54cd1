#include "common/AppInfo.h"
#include "common/Icons.h"
#include "datastore/TADOMain.h"
#include "shell/QtTranslations.h"
#include "shell/RegisterDll.h"
#include "shell/TfrmLoginShow.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // the end is always requested explicitly
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    QApplication::setWindowIcon(Icons::program());
    loadQtChineseTranslations();
    AppInfo::initFromRunningExecutable();

    TfrmMain* frmMain = nullptr;
    TfrmLoginShow frmLoginShow([&frmMain]() -> QWidget* {
        frmMain = new TfrmMain;
        return frmMain;
    });
    if (!TADOMain::instance().DataModuleCreate([](const QString& path) { return RegisterDll(path); }))
        return 1;
    frmLoginShow.show();
    const int rc = QApplication::exec();
    delete frmMain;
    TADOMain::instance().close();
    return rc;
}

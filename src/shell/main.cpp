#include "areacodes/NationalAreaCodeOffer.h"
#include "common/AppInfo.h"
#include "common/DialogPlacement.h"
#include "common/Icons.h"
#include "common/ProgramFont.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/TADOMain.h"
#include "dbsetup/TfrmDatabaseSetup.h"
#include "shell/QtTranslations.h"
#include "shell/RegisterDll.h"
#include "shell/ServerWaitDialog.h"
#include "shell/TfrmLoginShow.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#include <exception>
#include <future>
#include <optional>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // the end is always requested explicitly
    QFont font = programFont();
    font.setPixelSize(12);
    QApplication::setFont(font);
    QApplication::setWindowIcon(Icons::program());
    centreDialogsOverOwners();
    // Docks and task bars match the windows to the menu entry by this name (and by StartupWMClass in that entry).
    QGuiApplication::setDesktopFileName(QStringLiteral("example.trelwick.Trelwick"));
    loadQtChineseTranslations();
    AppInfo::initFromRunningExecutable();
    ServerWaitDialog::install(); // a slow office server shows what is waited for, with 取消

    // Opening the encrypted database is mostly deriving its key, and building the main window takes its own time:
    // both happen during the splash window's second instead of before and after it. Nothing of either shows before
    // the second is up; a database that cannot be opened is reported as soon as that is known.
    // The office server's password is read here: the keyring answers on this thread only.
    const std::optional<QString> serverPassword =
        DatabaseSettings::load().server ? std::optional(DatabaseSettings::password()) : std::nullopt;
    std::future<std::optional<QString>> opening = std::async(
        std::launch::async, [serverPassword] { return TADOMain::instance().openFromSettings(serverPassword); });
    TfrmMain* frmMain = nullptr;
    std::exception_ptr buildError;
    bool databaseFailed = false;
    TfrmLoginShow* splash = nullptr;
    const auto databaseOpen = [&] {
        if (opening.valid()) {
            std::optional<QString> error = opening.get();
            if (error) {
                splash->Timer->stop();
                splash->hide();
            }
            // The office server may be out of reach: the operator may correct the settings and try again.
            const auto settings = [] { return TfrmDatabaseSetup().exec() == QDialog::Accepted; };
            while (error && TADOMain::ReportOpenFailure(*error, [](const QString& path) { return RegisterDll(path); },
                                                        settings))
                error = TADOMain::instance().openFromSettings();
            if (error) {
                databaseFailed = true;
                QApplication::exit(1);
            } else if (!splash->isVisible()) {
                splash->show();
                splash->Timer->start();
            }
        }
        return !databaseFailed;
    };
    const auto build = [&] {
        if (frmMain || buildError || !databaseOpen())
            return;
        try {
            frmMain = new TfrmMain;
            NationalAreaCodeOffer::afterFirstShow(frmMain);
        } catch (...) {
            buildError = std::current_exception();
        }
    };
    TfrmLoginShow frmLoginShow([&]() -> QWidget* {
        build();
        if (buildError)
            std::rethrow_exception(buildError); // reported by the splash window, as an error of this moment
        return frmMain;
    });
    splash = &frmLoginShow;
    frmLoginShow.show();
    QTimer::singleShot(0, &frmLoginShow, build);
    const int rc = QApplication::exec();
    delete frmMain;
    TADOMain::instance().close();
    return rc;
}

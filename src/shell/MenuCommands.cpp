#include "shell/MenuCommands.h"

#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "shell/Calculator.h"
#include "shell/RegisterDll.h"
#include "shell/TfrmAbout.h"

#include <QUrl>

namespace {
QString setting(const char* key, const char* fallback) {
    return Settings().value(QString::fromLatin1(key), QString::fromUtf8(fallback)).trimmed();
}
} // namespace

MenuCommands::MenuCommands(QWidget* mainWindow, std::function<void()> requestEnd)
    : QObject(mainWindow), m_main(mainWindow), m_requestEnd(std::move(requestEnd)),
      m_opener(std::make_unique<ShellOpener>()) {
    setObjectName(QStringLiteral("menuCommands"));
}

MenuCommands::~MenuCommands() = default;

void MenuCommands::C1Click() {
    const QString calculator = Calculator::program();
    if (!calculator.isEmpty()) m_opener->openProgram(calculator);
}

void MenuCommands::SQLCE1Click() {
    if (!Prompt::question(m_main, QStringLiteral("是否要安装 SQL CE 驱动?"))) return;
    QString error;
    if (RegisterDll(AppInfo::programFolder() + QStringLiteral("sqlceoledb30.dll"), &error))
        Prompt::information(m_main, QStringLiteral("成功安装 SQL CE 驱动,请重新运行") + AppInfo::ProductTitle +
                                        QStringLiteral("."));
    else
        Prompt::error(m_main,
                      QStringLiteral("安装 SQL CE 驱动失败,请确认程序目录下的 sqlceoledb30.dll 完好.\n") + error);
}

void MenuCommands::N8Click() {
    if (Prompt::question(m_main, QStringLiteral("是否要安装语音盒动态库?")))
        m_opener->openProgram(AppInfo::programFolder() + QStringLiteral("setup_ubox"));
}

void MenuCommands::N4Click() {
    const QString address = setting("Help/Url", "");
    // Without a help address of their own, operators get the guide that came with the program.
    m_opener->openAddress(address.isEmpty() ? QUrl::fromLocalFile(AppInfo::guideFile()).toString(QUrl::FullyEncoded) : address);
}

void MenuCommands::K1Click() {
    m_opener->openAddress(setting("Help/Site", "http://www.trelwick.example/"));
}

void MenuCommands::N5Click() {
    m_opener->openAddress(QStringLiteral("mailto:") + setting("Help/Feedback", "support@trelwick.example"));
}

void MenuCommands::U1Click() {
    if (AppInfo::isPackaged()) {
        // Nothing to start and no reason to end: the package manager updates this installation.
        Prompt::information(m_main, PackagedUpdateText, QStringLiteral("在线升级"));
        return;
    }
    if (!Prompt::question(m_main, QStringLiteral("是否要执行在线升级?"), QStringLiteral("在线升级"))) return;
    // The end is requested first; it takes effect once this handler is back in the event loop, after Update started.
    if (m_requestEnd) m_requestEnd();
    m_opener->openProgram(AppInfo::programFolder() + QStringLiteral("Update"));
}

void MenuCommands::A1Click() {
    if (!m_about) m_about = new TfrmAbout(m_main);
    m_about->exec();
}

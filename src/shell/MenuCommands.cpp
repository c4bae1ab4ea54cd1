#include "shell/MenuCommands.h"

#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "shell/Calculator.h"
#include "shell/HelpAddresses.h"
#include "shell/TfrmAbout.h"

#include <QPointer>
#include <QUrl>

namespace {
// Nothing happened on the desktop: the operator learns why and what to open by hand, rather than finding a dead end.
void cannotOpen(QWidget* owner, const QString& title, const QString& why, const QString& byHand) {
    Prompt::warning(owner, why + QStringLiteral("\n") + byHand, title);
}

const char* const NoBrowser = "没有找到可以打开网页的程序（浏览器），请安装一个浏览器，或用浏览器打开：";
} // namespace

MenuCommands::MenuCommands(QWidget* mainWindow, std::function<void()> requestEnd)
    : QObject(mainWindow), m_main(mainWindow), m_requestEnd(std::move(requestEnd)),
      m_opener(std::make_unique<ShellOpener>()) {
    setObjectName(QStringLiteral("menuCommands"));
}

MenuCommands::~MenuCommands() = default;

void MenuCommands::C1Click() {
    const QString calculator = Calculator::program();
    if (calculator.isEmpty()) {
        cannotOpen(m_main, QStringLiteral("计算器"), QStringLiteral("没有找到计算器程序。"),
                   QStringLiteral("请安装一个计算器（例如 galculator 或 gnome-calculator），或在设置文件 %1 的 "
                                  "[Tools] 一节用 Calculator= 写明计算器程序。")
                       .arg(Settings().path()));
        return;
    }
    if (!m_opener->openProgram(calculator))
        cannotOpen(m_main, QStringLiteral("计算器"), QStringLiteral("无法启动计算器："), calculator);
}

// The database engine is part of the program here: there is no provider to install.
void MenuCommands::SQLCE1Click() {
    Prompt::information(m_main,
                        QStringLiteral("本程序的加密数据库已内置，无需安装任何数据库驱动。\n数据库文件：") +
                            AppInfo::dataFolder() + QStringLiteral("VoiceData/VoiceData.db"),
                        QStringLiteral("安装SQL CE动态库"));
}

// The box library comes with the program; what an operator chooses is the line it works on.
void MenuCommands::N8Click() {
    const bool open = Prompt::question(
        m_main,
        QStringLiteral("语音盒动态库已随程序安装，无需另外安装。\n"
                       "电话线路（练习线路或 SIP 线路）在 工具 → 线路设置 中选择。\n是否现在打开线路设置？"),
        QStringLiteral("安装语音盒动态库"));
    if (open && m_lineSetup) m_lineSetup();
}

void MenuCommands::N4Click() {
    const QString address = HelpAddresses::help();
    // Without a help address of their own, operators get the guide that came with the program.
    if (address.isEmpty())
        openGuide({});
    else
        openAddress(address, QStringLiteral("联机帮助"), QString::fromUtf8(NoBrowser), address);
}

void MenuCommands::openGuide(const QString& chapter) {
    const QString guide = AppInfo::guideFile();
    QUrl url = QUrl::fromLocalFile(guide);
    if (!chapter.isEmpty()) url.setFragment(chapter);
    openAddress(url.toString(QUrl::FullyEncoded), QStringLiteral("联机帮助"), QString::fromUtf8(NoBrowser), guide);
}

void MenuCommands::K1Click() {
    const QString site = HelpAddresses::site();
    openAddress(site, QStringLiteral("官方网站"), QString::fromUtf8(NoBrowser), site);
}

void MenuCommands::N5Click() {
    const QString mail = HelpAddresses::feedback();
    openAddress(QStringLiteral("mailto:") + mail, QStringLiteral("意见反馈"),
                QStringLiteral("没有找到邮件程序，请用您的邮箱把意见发送到："), mail);
}

void MenuCommands::openAddress(const QString& address, const QString& title, const QString& why,
                               const QString& byHand) {
    QPointer<MenuCommands> self(this);
    m_opener->openAddress(address, [self, title, why, byHand] {
        if (self) cannotOpen(self->m_main, title, why, byHand);
    });
}

void MenuCommands::U1Click() {
    if (AppInfo::isPackaged()) {
        // Nothing to start and no reason to end: the package manager updates this installation.
        Prompt::information(m_main, PackagedUpdateText, QStringLiteral("在线升级"));
        return;
    }
    if (!Prompt::question(m_main, QStringLiteral("是否要执行在线升级?"), QStringLiteral("在线升级"))) return;
    const QString updater = AppInfo::programFolder() + QStringLiteral("Update");
    if (!m_opener->openProgram(updater)) {
        // The program goes on: ending it without an updater would leave the operator with nothing.
        cannotOpen(m_main, QStringLiteral("在线升级"), QStringLiteral("无法启动升级程序："), updater);
        return;
    }
    // The end takes effect once this handler is back in the event loop, so Update finds the program ending.
    if (m_requestEnd) m_requestEnd();
}

void MenuCommands::A1Click() {
    if (!m_about) m_about = new TfrmAbout(m_main);
    m_about->exec();
}

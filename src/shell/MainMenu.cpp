/*
 * Builds the four menus in the order they appear and keeps a pointer to each action. Nothing is
 * connected here: the main window does that through these pointers, so it has to create this
 * struct before it wires its handlers.
 */
#include "shell/MainMenu.h"

#include <QMenu>

namespace {
// The name is read as Latin-1 and has to stay plain ASCII, while the caption is UTF-8 for its
// Chinese text. The menu owns the action, so the pointer returned is good only as long as the menu
// lives.
QAction* item(QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
} // namespace

MainMenu::MainMenu(QMenuBar* bar) {
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    Report = item(file, "Report", "订票报告(&R)...");
    ReportPrint = item(file, "ReportPrint", "打印订票报告(&P)...");
    file->addSeparator();
    X1 = item(file, "X1", "退出(&X)        ");
    QMenu* work = bar->addMenu(QStringLiteral("操作"));
    AccountAdmin = item(work, "_AccountAdminMenu", "分组管理");
    work->addSeparator();
    ImportDetail = item(work, "_ImportDetailMenu", "导入乘客资料");
    QMenu* tools = bar->addMenu(QStringLiteral("工具(&T)"));
    C1 = item(tools, "C1", "计算器(&C)");
    tools->addSeparator();
    SQLCE1 = item(tools, "SQLCE1", "安装SQL CE动态库(dll)...");
    N8 = item(tools, "N8", "安装语音盒动态库(dll)...");
    tools->addSeparator();
    LineSetup = item(tools, "LineSetup", "线路设置(&L)...");
    DatabaseSetup = item(tools, "DatabaseSetup", "数据库设置(&D)...");
    MigrateToServer = item(tools, "MigrateToServer", "迁移到办公室数据库...");
    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    N4 = item(help, "N4", "联机帮助(&H)           ");
    K1 = item(help, "K1", "官方网站(&K)");
    N5 = item(help, "N5", "意见反馈(&F)");
    help->addSeparator();
    U1 = item(help, "U1", "在线升级(&U)");
    A1 = item(help, "A1", "关于(&A)...");
}

#pragma once
#include <QAction>
#include <QMenuBar>

// The main window's menu bar; each item's objectName is its handler's name without "Click".
struct MainMenu {
    explicit MainMenu(QMenuBar* bar);

    QAction* Report;       // 文件 / 订票报告
    QAction* ReportPrint;  // 文件 / 打印订票报告
    QAction* X1;           // 文件 / 退出
    QAction* AccountAdmin; // 操作 / 分组管理
    QAction* ImportDetail; // 操作 / 导入乘客资料
    QAction* C1;           // 工具 / 计算器
    QAction* SQLCE1;       // 工具 / 安装SQL CE动态库
    QAction* N8;           // 工具 / 安装语音盒动态库
    QAction* LineSetup;    // 工具 / 线路设置
    QAction* DatabaseSetup; // 工具 / 数据库设置
    QAction* MigrateToServer; // 工具 / 迁移到办公室数据库
    QAction* N4;           // 帮助 / 联机帮助
    QAction* K1;           // 帮助 / 官方网站
    QAction* N5;           // 帮助 / 意见反馈
    QAction* U1;           // 帮助 / 在线升级
    QAction* A1;           // 帮助 / 关于
};

#include "shell/FirstSteps.h"

#include "common/AppInfo.h"

#include <QGridLayout>
#include <QVBoxLayout>

FirstSteps::FirstSteps(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("_FirstSteps"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#_FirstSteps { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 32, 40, 32);
    column->setSpacing(18);

    auto* title = new QLabel(QStringLiteral("欢迎使用") + AppInfo::ProductTitle, this);
    QFont big = title->font();
    big.setPixelSize(20);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("数据库里还没有分组。乘客和行程都保存在分组中，按下面三步开始："), this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* steps = new QGridLayout;
    steps->setHorizontalSpacing(16);
    steps->setVerticalSpacing(14);
    const auto step = [this, steps](int row, const char* name, const QString& text, const QString& caption) {
        auto* number = new QLabel(QStringLiteral("%1.").arg(row + 1), this);
        QFont bold = number->font();
        bold.setBold(true);
        bold.setPixelSize(16);
        number->setFont(bold);
        auto* what = new QLabel(text, this);
        what->setWordWrap(true);
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumWidth(110);
        steps->addWidget(number, row, 0, Qt::AlignTop);
        steps->addWidget(what, row, 1);
        steps->addWidget(button, row, 2, Qt::AlignTop);
        return button;
    };
    NewGroup = step(0, "_FirstNewGroup",
                    QStringLiteral("新建一个分组：组名、车次、日期、乘车站和到达站。以后在 操作 → "
                                   "分组管理 中修改、删除或从文件导入分组。"),
                    QStringLiteral("新建分组"));
    Import = step(1, "_FirstImport", QStringLiteral("把乘客名单导入分组：带标题的 CSV 文件，每行 序号，姓名，身份证号。"),
                  QStringLiteral("导入乘客"));
    LineSetup = step(2, "_FirstLineSetup",
                     QStringLiteral("选择电话线路（工具 → 线路设置）：练习线路或 SIP 线路。练习线路可以在没有真实线路时"
                                    "演练完整的订票过程。"),
                     QStringLiteral("设置线路"));
    steps->setColumnStretch(1, 1);
    column->addLayout(steps);

    Guide = new QLabel(QStringLiteral("<a href=\"guide\">查看操作指南：第一次使用</a>"), this);
    Guide->setObjectName(QStringLiteral("_FirstGuide"));
    Guide->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(Guide, &QLabel::linkActivated, this, &FirstSteps::guideRequested);
    column->addWidget(Guide);
    column->addStretch(1);
}

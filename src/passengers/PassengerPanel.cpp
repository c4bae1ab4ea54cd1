#include "passengers/PassengerPanel.h"

#include "common/AppInfo.h"
#include "common/Guard.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"
#include "groups/SelectedGroup.h"
#include "passengers/ProcessPanel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

PassengerPanel::PassengerPanel(SelectedGroup& group, ProcessPanel& progress, QWidget* parent)
    : QWidget(parent), m_group(group), m_progress(progress) {
    setObjectName(QStringLiteral("_PanelObject"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* filter = new QWidget(this);
    filter->setFixedHeight(35);
    auto* bar = new QHBoxLayout(filter);
    bar->setContentsMargins(6, 4, 6, 4);
    bar->addWidget(new QLabel(QStringLiteral("状态:"), filter));
    Status = new QComboBox(filter);
    Status->setObjectName(QStringLiteral("_Status"));
    const std::pair<const char*, const char*> statuses[] = {
        {"所有", "-1"}, {"未处理", "0"}, {"挂起", "1"}, {"已订票", "2"}};
    for (const auto& [text, value] : statuses)
        Status->addItem(QString::fromUtf8(text), QString::fromLatin1(value));
    Status->setCurrentIndex(0);
    bar->addWidget(Status);
    PlaySound = new QToolButton(filter);
    PlaySound->setObjectName(QStringLiteral("_PlaySound"));
    PlaySound->setText(QStringLiteral("播放录音"));
    PlaySound->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(PlaySound);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("关键字:"), filter));
    Keyword = new QLineEdit(filter);
    Keyword->setObjectName(QStringLiteral("_Keyword"));
    Keyword->setFixedWidth(180);
    bar->addWidget(Keyword);
    SourceSearch = new QPushButton(QStringLiteral("搜索"), filter);
    SourceSearch->setObjectName(QStringLiteral("_SourceSearch"));
    bar->addWidget(SourceSearch);
    column->addWidget(filter);

    RzListView = new QTreeView(this);
    RzListView->setObjectName(QStringLiteral("_RzListView"));
    RzListView->setModel(&m_model);
    RzListView->setRootIsDecorated(false);
    RzListView->setUniformRowHeights(true);
    RzListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RzListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzListView->setContextMenuPolicy(Qt::CustomContextMenu);
    RzListView->setAllColumnsShowFocus(true);
    const int widths[] = {80, 40, 80, 120, 30, 90, 100, 101};
    for (int c = 0; c < 8; ++c)
        RzListView->setColumnWidth(c, widths[c]);
    RzListView->header()->setStretchLastSection(false);
    column->addWidget(RzListView, 1);

    PanelDetail = new QLabel(QStringLiteral("  共 0  项"), this);
    PanelDetail->setObjectName(QStringLiteral("_PanelDetail"));
    PanelDetail->setFixedHeight(23);
    PanelDetail->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(PanelDetail);

    buildPopupMenu();
    connect(RzListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(RzListView->viewport()->mapToGlobal(at)); });
    connect(RzListView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row()); });
}

void PassengerPanel::buildPopupMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("_PopupMenu"));
    auto item = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    item(PopupMenu, "N13", "全选(&A)");
    PopupMenu->addSeparator();
    item(PopupMenu, "N14", "勾选所有");
    item(PopupMenu, "N15", "取消所有勾选");
    PopupMenu->addSeparator();
    item(PopupMenu, "N17", "选中勾选");
    item(PopupMenu, "N18", "选中取消勾选");
    PopupMenu->addSeparator();
    QMenu* edit = PopupMenu->addMenu(QStringLiteral("修改乘客信息"));
    edit->setObjectName(QStringLiteral("N22"));
    item(edit, "N23", "修改 姓名");
    item(edit, "N24", "修改 身份证号");
    item(edit, "N25", "修改 订单号");
    item(edit, "N26", "修改 备注");
    PopupMenu->addSeparator();
    item(PopupMenu, "NSetStatus0", "选中设为未处理(&U)")->setData(0);
    item(PopupMenu, "NSetStatus1", "选中设为挂起(&S)")->setData(1);
    item(PopupMenu, "NSetStatus2", "选中设为已订票(&O)           ")->setData(2);
    item(PopupMenu, "NSetStatus3", "选中设为未处理并清空订单号(&W)")->setData(3);
    PopupMenu->addSeparator();
    item(PopupMenu, "N20", "选中项另存为...");
    PopupMenu->addSeparator();
    item(PopupMenu, "N2", "删除选中项(&D)");
    PopupMenu->addSeparator();
    item(PopupMenu, "R2", "刷新(&R)");
}

std::vector<int> PassengerPanel::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : RzListView->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PassengerPanel::setCount(int n) { PanelDetail->setText(QStringLiteral(" 共 %1 项").arg(n)); }

void PassengerPanel::RefreshData(const QString& keyword) {
    Q_UNUSED(keyword);
    // The full query, filter and search arrive with the passenger list's own work.
    if (m_group.value().isEmpty()) {
        m_model.clear();
        m_group.blankTripFields();
        setCount(0);
        return;
    }
    setCount(m_model.count());
}

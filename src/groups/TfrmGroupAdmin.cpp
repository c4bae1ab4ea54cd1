#include "groups/TfrmGroupAdmin.h"

#include "common/DialogKeys.h"
#include "common/DialogPlacement.h"
#include "common/Guard.h"
#include "common/Icons.h"
#include "sheets/ImportFile.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/ReportList.h"
#include "groups/GroupImport.h"
#include "groups/GroupImportRules.h"
#include "groups/GroupStore.h"
#include "groups/TfrmGroupModi.h"
#include "sheets/preview/ImportPreview.h"
#include "sheets/preview/ImportSource.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// The column order named here is the order of the insert's column list in GroupStore: the import
// passes fields on by position and skips the header, so swapped columns would not be noticed by
// their titles.
const char* const importTitle = "导入格式(带标题):组名,车次,日期,乘车站编号,到达站编号";
const char* const importFilter = "*.csv(csv格式) (*.csv *.txt)";

// The open dialog's default extension: a name typed without one means the .csv file of that name.
QString withDefaultExtension(const QString& path) {
    // "groups" becomes "groups.csv" only when no "groups" exists and "groups.csv" does. Otherwise
    // the path stays as typed, and the import reports the missing file under the name the operator
    // gave.
    const QFileInfo info(path);
    if (!info.exists() && info.suffix().isEmpty() && QFileInfo::exists(path + QStringLiteral(".csv")))
        return path + QStringLiteral(".csv");
    return path;
}

} // namespace

TfrmGroupAdmin::TfrmGroupAdmin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGroupAdmin"));
    setWindowTitle(QStringLiteral("分组管理"));
    resize(586, 364);

    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("_Toolbar"));
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Toolbar->setIconSize(QSize(18, 18));
    auto button = [this](const char* name, const char* text, const char* glyph, const QColor& colour) {
        auto* b = new QToolButton(Toolbar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setIcon(Icons::tool(QString::fromUtf8(glyph), colour));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        Toolbar->addWidget(b);
        return b;
    };
    Add = button("_Add", "添加新分组", "+", QColor(30, 160, 60));
    Modi = button("_Modi", "修改分组", "改", QColor(48, 93, 184));
    Del = button("_Del", "删除分组", "×", QColor(200, 50, 40));
    Toolbar->addSeparator();
    Import = button("_Import", "导入分组", "入", QColor(30, 160, 60));
    Toolbar->addSeparator();
    Close = button("_Close", "关闭", "关", QColor(110, 110, 110));

    RzListView = new QTreeWidget(this);
    RzListView->setObjectName(QStringLiteral("_RzListView"));
    makeReportList(RzListView);
    // Without this policy the list would not emit customContextMenuRequested, and the popup
    // connected below would never open.
    RzListView->setContextMenuPolicy(Qt::CustomContextMenu);
    RzListView->setHeaderLabels({QStringLiteral("分组名称"), QStringLiteral("车次"), QStringLiteral("日期"),
                                 QStringLiteral("乘车站编号"), QStringLiteral("到达站编号")});
    const int widths[] = {150, 80, 80, 80, 148};
    for (int c = 0; c < 5; ++c)
        RzListView->setColumnWidth(c, widths[c]);
    // With stretching on, the last column would take the leftover width in place of the 148 set
    // above.
    RzListView->header()->setStretchLastSection(false);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("_StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar);
    StatusBar->addWidget(StatusPanel, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("_PopupMenu"));
    N6 = PopupMenu->addAction(QStringLiteral("全选"));
    N6->setObjectName(QStringLiteral("N6"));
    PopupMenu->addSeparator();
    // Icon and text come from the button, so a menu item always looks like the button whose
    // handler it shares.
    QAction* addItem = PopupMenu->addAction(Add->icon(), Add->text());
    addItem->setObjectName(QStringLiteral("N3"));
    QAction* modiItem = PopupMenu->addAction(Modi->icon(), Modi->text());
    modiItem->setObjectName(QStringLiteral("N4"));
    PopupMenu->addSeparator();
    QAction* delItem = PopupMenu->addAction(Del->icon(), Del->text());
    delItem->setObjectName(QStringLiteral("N5"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Toolbar);
    column->addWidget(RzListView, 1);
    column->addWidget(StatusBar);

    // The panel is a child of the window but not in its layout, so it can float over the list;
    // showProgress has to place and raise it itself.
    ProcessPanel = new QFrame(this);
    ProcessPanel->setObjectName(QStringLiteral("_ProcessPanel"));
    ProcessPanel->setFrameShape(QFrame::Box);
    ProcessPanel->setAutoFillBackground(true);
    lblCaption = new QLabel(ProcessPanel);
    lblCaption->setObjectName(QStringLiteral("_lblCaption"));
    (new QHBoxLayout(ProcessPanel))->addWidget(lblCaption);
    ProcessPanel->resize(320, 48);
    ProcessPanel->hide();

    // Every command that reaches the database runs inside the guard; menu items run the buttons' handlers.
    auto wire = [this](auto* sender, auto signal, void (TfrmGroupAdmin::*handler)()) {
        // Sender and signal are generic so that buttons and menu actions share one wiring. The
        // handler is captured by value because wire's parameters are gone by the time the signal
        // fires.
        connect(sender, signal, this, [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    wire(Add, &QToolButton::clicked, &TfrmGroupAdmin::AddClick);
    wire(Modi, &QToolButton::clicked, &TfrmGroupAdmin::ModiClick);
    wire(Del, &QToolButton::clicked, &TfrmGroupAdmin::DelClick);
    wire(Import, &QToolButton::clicked, &TfrmGroupAdmin::ImportClick);
    wire(Close, &QToolButton::clicked, &TfrmGroupAdmin::CloseClick);
    wire(N6, &QAction::triggered, &TfrmGroupAdmin::N6Click);
    wire(addItem, &QAction::triggered, &TfrmGroupAdmin::AddClick);
    wire(modiItem, &QAction::triggered, &TfrmGroupAdmin::ModiClick);
    wire(delItem, &QAction::triggered, &TfrmGroupAdmin::DelClick);
    connect(RzListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(RzListView->viewport()->mapToGlobal(at)); });
    enterPressesFocusedButton(this);
    centreOverOwner(this);
}

TfrmGroupModi* TfrmGroupAdmin::groupModi() {
    // Created on first use and reused afterwards, so it still holds the last entries; AddClick and
    // ModiClick must set every field before opening it.
    if (!m_modi)
        m_modi = new TfrmGroupModi(this);
    return m_modi;
}

void TfrmGroupAdmin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The window is kept between uses, so the list is read again at each show. The guard is needed
    // here as well, because this path does not come through wire.
    guarded(this, [this] { FormShow(); });
}

void TfrmGroupAdmin::FormShow() { RefreshData(); }

void TfrmGroupAdmin::RefreshData() {
    // Painting is off while the rows are replaced, to avoid flicker. It must come back on both
    // ways out, or the list would stay frozen after a failed load.
    RzListView->setUpdatesEnabled(false);
    RzListView->clear();
    int rows = 0;
    try {
        QList<QTreeWidgetItem*> items;
        for (const GroupRow& g : GroupStore::loadAll()) {
            auto* item =
                new QTreeWidgetItem(QStringList{g.name.trimmed(), g.trainNumber, g.date, g.fromStation, g.toStation});
            // The key is kept as data because it has no column of its own, and names need not be
            // unique. ModiClick and DelClick read it back from column 0.
            item->setData(0, UniqidRole, g.uniqid);
            items.append(item);
        }
        RzListView->addTopLevelItems(items);
        rows = int(items.size());
    } catch (...) {
        RzListView->setUpdatesEnabled(true);
        throw;
    }
    RzListView->setUpdatesEnabled(true);
    StatusPanel->setText(QStringLiteral(" 共 ") + QString::number(rows) + QStringLiteral(" 项"));
}

void TfrmGroupAdmin::runGroupModi() {
    // Cancelling leaves the list alone, and with it the operator's selection, which a rebuild
    // would drop.
    if (groupModi()->exec() == QDialog::Accepted)
        RefreshData();
}

void TfrmGroupAdmin::AddClick() {
    TfrmGroupModi* dlg = groupModi();
    dlg->setWindowTitle(QStringLiteral("添加新分组"));
    for (QLineEdit* e : {dlg->GroupName, dlg->TrainNumber, dlg->nDate})
        e->clear();
    dlg->nFromStation->setValue(StationSpinEdit::Lowest);
    dlg->nToStation->setValue(StationSpinEdit::Lowest);
    // 0 stands for no existing group; ModiClick puts the Uniqid of the chosen group here instead.
    dlg->Tag = 0;
    runGroupModi();
}

void TfrmGroupAdmin::ModiClick() {
    const QList<QTreeWidgetItem*> selected = RzListView->selectedItems();
    if (selected.isEmpty()) {
        Prompt::warning(this, QStringLiteral("请选择要修改的分组."));
        return;
    }
    // The first selected row in list order, whatever order the operator selected in.
    QTreeWidgetItem* row = nullptr;
    // The loop ends at the first hit. The selection was found not empty above and the list is
    // flat, so row is set afterwards.
    for (int i = 0; i < RzListView->topLevelItemCount() && !row; ++i) {
        if (RzListView->topLevelItem(i)->isSelected())
            row = RzListView->topLevelItem(i);
    }
    TfrmGroupModi* dlg = groupModi();
    dlg->setWindowTitle(QStringLiteral("修改分组"));
    dlg->GroupName->setText(row->text(0));
    dlg->TrainNumber->setText(row->text(1));
    dlg->nDate->setText(row->text(2));
    // A stored number outside the range is shown corrected: 60 appears as 50, and text that is no
    // number as 1.
    dlg->nFromStation->setStationText(row->text(3));
    dlg->nToStation->setStationText(row->text(4));
    dlg->Tag = row->data(0, UniqidRole).toString().toLongLong();
    runGroupModi();
}

void TfrmGroupAdmin::DelClick() {
    QList<qint64> ids;
    QTreeWidgetItem* only = nullptr;
    for (int i = 0; i < RzListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = RzListView->topLevelItem(i);
        if (!row->isSelected())
            continue;
        ids.append(row->data(0, UniqidRole).toString().toLongLong());
        // This ends up as the last selected row, and is used only when exactly one id was
        // collected, where it is that row.
        only = row;
    }
    if (ids.isEmpty()) {
        Prompt::warning(this, QStringLiteral("请选择要删除的项"));
        RzListView->setFocus();
        return;
    }
    const QString what =
        ids.size() == 1 ? QStringLiteral("是否要删除: ") + only->text(0)
                        : QStringLiteral("是否要删除选中的 ") + QString::number(ids.size()) + QStringLiteral(" 个项?");
    if (!Prompt::question(this, what + QStringLiteral("\r\n(提示:删除组时将会一并该分组下的所有数据)")))
        return;
    // Groups and passengers go in one transaction; if it throws, the refresh is skipped and the
    // list still shows the groups, which are still stored.
    GroupStore::remove(ids);
    RefreshData();
}

void TfrmGroupAdmin::N6Click() { RzListView->selectAll(); }

void TfrmGroupAdmin::CloseClick() { close(); }

void TfrmGroupAdmin::showProgress(const QString& text) {
    // Centred anew at each start because the window can be resized: at 586 by 364 the 320 by 48
    // panel goes to 133, 158.
    ProcessPanel->move((width() - ProcessPanel->width()) / 2, (height() - ProcessPanel->height()) / 2);
    ProcessPanel->raise();
    ProcessPanel->show();
    // The text is set after show() because setProgress repaints only a visible panel; the other
    // way round, the first message might not appear before the import begins.
    setProgress(text);
}

void TfrmGroupAdmin::setProgress(const QString& text) {
    lblCaption->setText(text);
    // The import runs on the window's own thread: paint each step now, not after the loop.
    if (ProcessPanel->isVisible())
        ProcessPanel->repaint();
}

void TfrmGroupAdmin::hideProgress() { ProcessPanel->hide(); }

void TfrmGroupAdmin::ImportClick() {
    QString path = Prompt::openFile(this, QString::fromUtf8(importTitle), QString::fromUtf8(importFilter) + QStringLiteral(";;") + ImportFile::sheetFilter());
    if (path.isEmpty())
        return;
    path = withDefaultExtension(path);
    QString error;
    bool trouble = false;
    const auto source = Sheets::openForImport(path, &error, &trouble, this);
    if (!source) {
        Prompt::warning(
            this, trouble ? QStringLiteral("导入失败，没有导入任何分组。\r\n") + error
                          : QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:") + error);
        return;
    }
    GroupImportRules rules;
    Sheets::ImportPreview preview(this, QStringLiteral("导入分组"), QFileInfo(path).fileName(), *source, rules);
    if (preview.exec() != QDialog::Accepted) return;
    showProgress(QStringLiteral("正在加载导入文件..."));
    const GroupImport::Result result = GroupImport::store(
        preview.stored(), [this](const QString& text) { setProgress(text); }, this);
    hideProgress();
    if (result.cancelled)
        Prompt::information(this, QStringLiteral("导入已取消，没有导入任何分组。"));
    else if (result.unreadable)
        Prompt::warning(this, QStringLiteral("导入失败，没有导入任何分组。\r\n") + result.error);
    else if (result.failed)
        Prompt::warning(this, QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:") +
                                  result.error);
    else
        Prompt::information(this, QStringLiteral("导入成功,请确认. 共 ") + QString::number(result.stored) +
                                      QStringLiteral(" 项"));
    // Such a group is stored as the file says, but its recordings have nowhere safe to go.
    if (!result.unsafeNames.isEmpty()) {
        QStringList lines;
        for (const QString& name : result.unsafeNames)
            lines.append(RecordingPaths::unsafeGroupMessage(name));
        Prompt::warning(this, lines.join(QLatin1Char('\n')));
    }
    RefreshData();
}

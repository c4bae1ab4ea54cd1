/*
 * Shows the area codes in a list and passes the operator's choice to the AreaCodeEntry it was
 * given. Each showing runs FormShow, which places the window by the pointer and has RefreshData
 * fill the list from m_currentQuery. A pick, an empty choice or a cancel is reported to the entry
 * first and closes the dialog afterwards. Adding, changing, deleting and importing end in
 * resetAndRefresh, which replaces the caller's query with AllRows. A caller with its own query
 * must therefore set it before showing the dialog.
 */
#include "areacodes/TfrmSelectFrom.h"

#include "areacodes/AreaCodeEntry.h"
#include "areacodes/AreaCodeImport.h"
#include "areacodes/AreaCodeImportRules.h"
#include "areacodes/TfrmEditFrom.h"
#include "common/DialogKeys.h"
#include "sheets/ImportFile.h"
#include "common/Guard.h"
#include "common/Icons.h"
#include "common/Prompt.h"
#include "common/ReportList.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"
#include "sheets/preview/ImportPreview.h"
#include "sheets/preview/ImportSource.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// These positions must match the order of the strings RefreshData gives each row. The Uniqid
// column is hidden but holds the database key that N2Click and N3Click read back as a number.
enum Column { CodeColumn = 0, CityColumn = 1, UniqidColumn = 2 };
}

// The dialog keeps only a reference to entry, so entry must outlive it. It has no parent widget,
// so no other widget deletes it.
TfrmSelectFrom::TfrmSelectFrom(AreaCodeEntry& entry)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_entry(entry) {
    setObjectName(QStringLiteral("frmSelectFrom"));
    setWindowTitle(QStringLiteral("选择区号"));
    setFixedSize(259, 354);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [this](const char* name, const char* caption) {
        QAction* a = PopupMenu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    N1 = item("N1", "新增(&A)");
    N2 = item("N2", "修改(&E)");
    N3 = item("N3", "删除(&D)");
    PopupMenu->addSeparator();
    N5 = item("N5", "导入(&I)");
    PopupMenu->addSeparator();
    N7 = item("N7", "退出(&X)");
    OP = new QToolButton(bar);
    OP->setObjectName(QStringLiteral("_OP"));
    OP->setText(QStringLiteral("操作"));
    OP->setMenu(PopupMenu);
    // The button has no action of its own: pressing it opens the menu at once.
    OP->setPopupMode(QToolButton::InstantPopup);
    OP->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RzToolButton1 = new QToolButton(bar);
    RzToolButton1->setObjectName(QStringLiteral("RzToolButton1"));
    RzToolButton1->setText(QStringLiteral("刷新"));
    RzToolButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(OP);
    bar->addWidget(RzToolButton1);
    column->addWidget(bar);

    RzListView = new QTreeWidget(this);
    RzListView->setObjectName(QStringLiteral("_RzListView"));
    RzListView->setColumnCount(3);
    RzListView->setHeaderLabels({QStringLiteral("区号"), QStringLiteral("城市"), QString()});
    RzListView->setColumnWidth(CodeColumn, 80);
    RzListView->setColumnWidth(CityColumn, 146);
    RzListView->setColumnHidden(UniqidColumn, true);
    makeReportList(RzListView);
    // The pick stays visible while the focus is on the buttons.
    QPalette pal = RzListView->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    RzListView->setPalette(pal);
    // The filter sees Enter before the list does, which lets eventFilter turn it into a pick.
    RzListView->installEventFilter(this);
    column->addWidget(RzListView, 1);

    auto* strip = new QWidget(this);
    auto* buttons = new QHBoxLayout(strip);
    buttons->setContentsMargins(6, 4, 6, 4);
    auto button = [strip, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), strip);
        b->setObjectName(QString::fromLatin1(name));
        // QDialog would otherwise let Enter press one of these buttons while the focus is
        // elsewhere. Enter on the focused button still works through enterPressesFocusedButton
        // below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    NULL_ = button("_NULL", "不选");
    buttons->addStretch(1);
    Selected = button("_Selected", "确定");
    Cancel = button("_Cancel", "取消");
    column->addWidget(strip);

    connect(N1, &QAction::triggered, this, &TfrmSelectFrom::N1Click);
    connect(N2, &QAction::triggered, this, &TfrmSelectFrom::N2Click);
    connect(N3, &QAction::triggered, this, &TfrmSelectFrom::N3Click);
    connect(N5, &QAction::triggered, this, &TfrmSelectFrom::N5Click);
    connect(N7, &QAction::triggered, this, &TfrmSelectFrom::CancelClick);
    connect(RzToolButton1, &QToolButton::clicked, this, &TfrmSelectFrom::RzToolButton1Click);
    connect(RzListView, &QTreeWidget::itemDoubleClicked, this, &TfrmSelectFrom::RzListViewDblClick);
    connect(NULL_, &QPushButton::clicked, this, &TfrmSelectFrom::NULLClick);
    connect(Selected, &QPushButton::clicked, this, &TfrmSelectFrom::SelectedClick);
    connect(Cancel, &QPushButton::clicked, this, &TfrmSelectFrom::CancelClick);
    enterPressesFocusedButton(this);
}

// Defined here, where TfrmEditFrom is a complete type: the header only declares it, and the
// unique_ptr needs the full class to delete it.
TfrmSelectFrom::~TfrmSelectFrom() = default;

// Works relative to the screen's corner and adds the corner back, so it also suits a second
// monitor. On a 1920x1080 screen at 0,0 with a 259x354 window, pointer 100,100 gives 80,100.
// Pointer 1800,900 would overrun both edges (2059 and 1274), so the result is 1641,696.
QPoint TfrmSelectFrom::placeNear(const QPoint& pointer, const QSize& window, const QRect& screen) {
    const int x = pointer.x() - screen.x();
    const int y = pointer.y() - screen.y();
    const int left = x + window.width() < screen.width() ? x - 20 : screen.width() - window.width() - 20;
    const int top = y + window.height() + 20 < screen.height() ? y : screen.height() - window.height() - 30;
    return {screen.x() + left, screen.y() + top};
}

void TfrmSelectFrom::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TfrmSelectFrom::FormShow() {
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    // screenAt gives null when the pointer lies on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) move(placeNear(pointer, frameGeometry().size(), screen->geometry()));
    RefreshData();
    RzListView->setFocus();
}

// The query is opened before the list is cleared, so an exception from open() leaves the old rows
// in place. Clearing deletes the row items, so no pointer to a row may be used after this call.
void TfrmSelectFrom::RefreshData() {
    guarded(this, [this] {
        Query data;
        data.add(m_currentQuery);
        data.open();
        RzListView->setUpdatesEnabled(false);
        RzListView->clear();
        const QIcon icon = Icons::tool(QStringLiteral("#"), QColor(48, 93, 184));
        // The rows are gathered first and inserted in one call, which spares the list an update
        // per row. The list owns them from then on.
        QList<QTreeWidgetItem*> items;
        for (; !data.eof(); data.next()) {
            auto* row = new QTreeWidgetItem({data.fieldAsString(QStringLiteral("codeid")),
                                             data.fieldAsString(QStringLiteral("tagname")),
                                             data.fieldAsString(QStringLiteral("uniqid"))});
            row->setIcon(CodeColumn, icon);
            items.append(row);
        }
        data.close();
        RzListView->addTopLevelItems(items);
        RzListView->setUpdatesEnabled(true);
    });
}

void TfrmSelectFrom::RzToolButton1Click() {
    RefreshData();
}

// Goes by position, not by the order of clicking, so front() is the topmost highlighted row.
std::vector<int> TfrmSelectFrom::selectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < RzListView->topLevelItemCount(); ++i)
        if (RzListView->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

// The same form serves adding and changing and keeps its last contents, so callers must set the
// title, both fields and Tag before each exec().
TfrmEditFrom& TfrmSelectFrom::editForm() {
    if (!m_edit) m_edit = std::make_unique<TfrmEditFrom>();
    return *m_edit;
}

// A row just added or changed might not match the caller's query, so the list goes back to all
// rows.
void TfrmSelectFrom::resetAndRefresh() {
    m_currentQuery = AllRows;
    RefreshData();
}

// With several rows highlighted the topmost one counts. With none, the dialog stays open and the
// entry is untouched.
void TfrmSelectFrom::SelectedClick() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        Prompt::warning(this, QStringLiteral("请选择项"));
        RzListView->setFocus();
        return;
    }
    const QTreeWidgetItem* row = RzListView->topLevelItem(rows.front());
    m_entry.applyPick(row->text(CodeColumn), row->text(CityColumn));
    accept();
}

// Closes as accepted, just like a pick; only the call on the entry tells the two apart.
void TfrmSelectFrom::NULLClick() {
    m_entry.applyNone();
    accept();
}

void TfrmSelectFrom::CancelClick() {
    m_entry.applyCancel();
    // The call must name QDialog: plain reject() would reach the override below, which calls this
    // method again without end.
    QDialog::reject();
}

void TfrmSelectFrom::reject() {
    CancelClick();
}

void TfrmSelectFrom::RzListViewDblClick() {
    SelectedClick();
}

// 13 is the carriage return code; eventFilter passes it for the main and the keypad Enter alike.
void TfrmSelectFrom::RzListViewKeyPress(int key) {
    if (key == 13) SelectedClick();
}

bool TfrmSelectFrom::eventFilter(QObject* watched, QEvent* e) {
    if (watched == RzListView && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RzListViewKeyPress(13);
            // The key ends here, so neither the list nor the dialog acts on it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmSelectFrom::N1Click() {
    TfrmEditFrom& edit = editForm();
    edit.setWindowTitle(QStringLiteral("添加"));
    edit.CodeID->clear();
    edit.Tagname->clear();
    // Tag 0 makes the form add a row instead of changing one.
    edit.Tag = 0;
    if (edit.exec() == QDialog::Accepted) resetAndRefresh();
}

void TfrmSelectFrom::N2Click() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        Prompt::warning(this, QStringLiteral("请选择要修改的项."));
        return;
    }
    // The values come from the list as shown, not from a fresh read, and are copied into the form
    // before any refresh deletes this row.
    const QTreeWidgetItem* row = RzListView->topLevelItem(rows.front());
    TfrmEditFrom& edit = editForm();
    edit.setWindowTitle(QStringLiteral("修改"));
    edit.CodeID->setText(row->text(CodeColumn));
    edit.Tagname->setText(row->text(CityColumn));
    edit.Tag = row->text(UniqidColumn).toLongLong();
    if (edit.exec() == QDialog::Accepted) resetAndRefresh();
}

void TfrmSelectFrom::N3Click() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        Prompt::warning(nullptr, QStringLiteral("请选择要删除的项"));
        RzListView->setFocus();
        return;
    }
    // The keys are converted to integers, so no text from the list gets into the statement. The
    // early return above guarantees at least one.
    QList<qint64> ids;
    for (int r : rows)
        ids.append(RzListView->topLevelItem(r)->text(UniqidColumn).toLongLong());
    const QString question =
        rows.size() == 1 ? QStringLiteral("是否要删除: ") + RzListView->topLevelItem(rows.front())->text(CodeColumn)
                         : QStringLiteral("是否要删除选中的 %1 个项?").arg(rows.size());
    if (!Prompt::question(this, question)) return;
    // The refresh follows the delete inside the same guarded call, so an exception from execSQL
    // skips it and the list and its query stay as they were.
    guarded(this, [&] {
        Query del;
        del.add(QStringLiteral("Delete From _AreaNumber where Uniqid in (") + SqlText::idList(ids) + QLatin1Char(')'));
        del.execSQL();
        resetAndRefresh();
    });
}

void TfrmSelectFrom::N5Click() {
    const QString path = Prompt::openFile(this, QStringLiteral("导入格式(带标题):区号,名称"),
                                          QStringLiteral("*.csv(csv格式) (*.csv *.txt);;") + ImportFile::sheetFilter());
    // An empty path means that no file was chosen.
    if (path.isEmpty()) return;
    import(path);
}

void TfrmSelectFrom::import(const QString& path) {
    QString error;
    bool trouble = false;
    const auto source = Sheets::openForImport(path, &error, &trouble, this);
    if (!source) {
        // Either text says that nothing was imported; trouble only selects the wording put before
        // the error.
        Prompt::warning(this, trouble ? QStringLiteral("导入失败，没有导入任何区号。\n") + error
                                      : QStringLiteral("导入失败请检查csv文件内容是否正确.\n其中 0 项已被导入.ERROR:") +
                                            error);
        return;
    }
    AreaCodeImportRules rules;
    // The preview is given source and rules, which are declared before it and so outlive it.
    // Leaving it without accepting stores nothing and keeps the current query.
    Sheets::ImportPreview preview(this, QStringLiteral("导入区号"), QFileInfo(path).fileName(), *source, rules);
    if (preview.exec() != QDialog::Accepted) return;
    const AreaCodeImport::Result result = AreaCodeImport::store(preview.stored(), this);
    // Cancelling is tested first, so it is reported as such whatever the other flags hold.
    if (result.cancelled)
        Prompt::information(this, QStringLiteral("导入已取消，没有导入任何区号。"));
    else if (result.ok)
        Prompt::information(this, QStringLiteral("导入成功,请确认. 共 %1 项").arg(result.count));
    else if (result.unreadable)
        Prompt::warning(this, QStringLiteral("导入失败，没有导入任何区号。\n") + result.error);
    else
        Prompt::warning(this,
                        QStringLiteral("导入失败请检查csv文件内容是否正确.\n其中 0 项已被导入.ERROR:") + result.error);
    // Reached after a cancelled or failed store too, so the list then also returns to all rows.
    resetAndRefresh();
}

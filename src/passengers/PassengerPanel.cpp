#include "passengers/PassengerPanel.h"

#include "common/ColumnMemory.h"
#include "common/CutOffTips.h"
#include "common/Guard.h"
#include "common/RecordingPaths.h"
#include "datastore/SeatClaims.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerCommands.h"
#include "passengers/PassengerEdits.h"
#include "passengers/PassengerExport.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerListView.h"
#include "passengers/PassengerLoad.h"
#include "passengers/PassengerQuery.h"
#include "passengers/ProcessPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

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

    RzListView = new PassengerListView(this);
    RzListView->setObjectName(QStringLiteral("_RzListView"));
    RzListView->setModel(&m_model);
    RzListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The status column also holds the tick box and the icon, and the recording header an icon: both get the room
    // the text needs in this font; the other widths are the design's.
    const int widths[] = {110, 40, 80, 150, 52, 90, 100, 101};
    for (int c = 0; c < 8; ++c)
        RzListView->setColumnWidth(c, widths[c]);
    // The monitor column takes the rest of the width; widths the operator sets are kept for the next start.
    rememberColumnWidths(RzListView->header(), QStringLiteral("Layout/PassengerColumns"));
    RzListView->setItemDelegate(new CutOffTips(RzListView));
    column->addWidget(RzListView, 1);

    PanelDetail = new QLabel(QStringLiteral("  共 0  项"), this);
    PanelDetail->setObjectName(QStringLiteral("_PanelDetail"));
    PanelDetail->setFixedHeight(23);
    PanelDetail->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(PanelDetail);

    m_commands = std::make_unique<PassengerCommands>(*this);
    m_edits = std::make_unique<PassengerEdits>(*this);
    m_export = std::make_unique<PassengerExport>(*this);
    m_import = std::make_unique<PassengerImport>(*this);

    buildPopupMenu();
    connect(RzListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(RzListView->viewport()->mapToGlobal(at)); });
    connect(RzListView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row()); });
    connect(SourceSearch, &QPushButton::clicked, this, &PassengerPanel::SourceSearchClick);
    connect(Status, &QComboBox::currentIndexChanged, this, &PassengerPanel::StatusChange);
    Keyword->installEventFilter(this);
    m_lapse.setSingleShot(true);
    connect(&m_lapse, &QTimer::timeout, this, &PassengerPanel::claimsLapsed);
}

// Defaulted here rather than in the header, where the helper classes are only forward-declared:
// unique_ptr needs the complete types to delete them.
PassengerPanel::~PassengerPanel() = default;

void PassengerPanel::buildPopupMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("_PopupMenu"));
    auto item = [this](QMenu* menu, const QString& name, const char* caption, std::function<void()> handler) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        if (handler)
            connect(a, &QAction::triggered, this, std::move(handler));
        return a;
    };
    PassengerCommands* c = m_commands.get();
    PassengerEdits* e = m_edits.get();
    item(PopupMenu, QStringLiteral("N13"), "全选(&A)", [c] { c->N13Click(); });
    PopupMenu->addSeparator();
    item(PopupMenu, QStringLiteral("N14"), "勾选所有", [c] { c->N14Click(); });
    item(PopupMenu, QStringLiteral("N15"), "取消所有勾选", [c] { c->N15Click(); });
    PopupMenu->addSeparator();
    item(PopupMenu, QStringLiteral("N17"), "选中勾选", [c] { c->N17Click(); });
    item(PopupMenu, QStringLiteral("N18"), "选中取消勾选", [c] { c->N18Click(); });
    PopupMenu->addSeparator();
    QMenu* edit = PopupMenu->addMenu(QStringLiteral("修改乘客信息"));
    edit->setObjectName(QStringLiteral("N22"));
    item(edit, QStringLiteral("N23"), "修改 姓名", [e] { e->N23Click(); });
    item(edit, QStringLiteral("N24"), "修改 身份证号", [e] { e->N24Click(); });
    item(edit, QStringLiteral("N25"), "修改 订单号", [e] { e->N25Click(); });
    item(edit, QStringLiteral("N26"), "修改 备注", [e] { e->N26Click(); });
    PopupMenu->addSeparator();
    const char* statusItems[] = {"选中设为未处理(&U)", "选中设为挂起(&S)", "选中设为已订票(&O)           ",
                                 "选中设为未处理并清空订单号(&W)"};
    for (int code = 0; code < 4; ++code) {
        // Every status item runs the one handler with its own tag.
        QAction* a = item(PopupMenu, QStringLiteral("NSetStatus%1").arg(code), statusItems[code], {});
        a->setData(code);
        connect(a, &QAction::triggered, this, [c, a] { c->NSetStatus0Click(a->data().toInt()); });
    }
    item(PopupMenu, QStringLiteral("NReleaseKeyed"), "选中已拨未确认的乘客设为未订票(&N)...",
         [c] { c->ReleaseKeyedClick(); });
    PopupMenu->addSeparator();
    item(PopupMenu, QStringLiteral("N20"), "选中项另存为...", [this] { m_export->N20Click(); });
    PopupMenu->addSeparator();
    item(PopupMenu, QStringLiteral("N2"), "删除选中项(&D)", [c] { c->N2Click(); });
    PopupMenu->addSeparator();
    item(PopupMenu, QStringLiteral("R2"), "刷新(&R)", [c] { c->R2Click(); });
}

std::vector<int> PassengerPanel::selectedRows() const {
    // Read from the selection's ranges: asking the selection row by row costs a pass over every range per row,
    // which a scattered selection of thousands of rows turns quadratic.
    const QItemSelectionModel* selection = RzListView->selectionModel();
    const int lastColumn = m_model.columnCount() - 1;
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.parent().isValid())
            continue;
        // A range spanning every column proves its rows selected, so rows 2 to 4 are taken without
        // asking further. A narrower range proves nothing alone, and each of its rows is checked
        // against the whole selection.
        const bool wholeRows = range.left() == 0 && range.right() == lastColumn;
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (wholeRows || selection->isRowSelected(r, {}))
                rows.push_back(r);
    }
    // A row covered by two partial ranges is found twice: row 5 selected as columns 0–3 and again
    // as the remaining columns gives 5, 5. Sorting comes first because unique() drops only
    // neighbouring duplicates.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void PassengerPanel::setCount(int n) { PanelDetail->setText(QStringLiteral(" 共 %1 项").arg(n)); }

void PassengerPanel::RefreshData(const QString& keyword) {
    const auto id = PassengerQuery::groupId(m_group.value());
    if (!id) {
        m_model.clear();
        m_model.setHeldElsewhere({});
        m_model.setKeyed({});
        m_lapse.stop();
        m_group.blankTripFields();
        setCount(0);
        return;
    }
    const ProcessShown shown(m_progress, QStringLiteral("正在读取数据..."));
    // Emptied first, so a load that fails part-way leaves no stale rows behind.
    m_model.clear();
    setCount(0);
    // The rows are gathered first and handed to the list at once: the view repaints once, at the end.
    m_model.setRows(PassengerLoad::rows(PassengerQuery::lines(*id, Status->currentData().toString(), keyword),
                                        m_group.recordFolder(), RecordingPaths::sharedGroupFolder(m_group.name()),
                                        m_progress));
    // Whatever reads the list (a group picked, a search, the start) marks the passengers other seats dial: a list
    // read before any other seat announced a change would let them be ticked here.
    m_model.setKeyed(SeatClaims::program().keyed(*id));
    markHeld(*id);
    setCount(m_model.count());
}

void PassengerPanel::markHeld(qint64 group) {
    qint64 lapse = -1;
    m_model.setHeldElsewhere(SeatClaims::program().heldElsewhere(group, &lapse));
    // A seat that vanished announces nothing: its claims are shown free when their lease ends, not at the next
    // announcement of some other change.
    m_lapseGroup = group;
    if (lapse >= 0)
        m_lapse.start(int(std::min<qint64>(lapse + 100, 24 * 3600 * 1000)));
    else
        m_lapse.stop();
}

void PassengerPanel::claimsLapsed() {
    const auto id = PassengerQuery::groupId(m_group.value());
    if (!id || *id != m_lapseGroup) return;
    // A glance at the claims: out of reach, the list stays as it is and the connection's watch says so.
    try {
        markHeld(*id);
    } catch (const std::exception&) {
    }
}

void PassengerPanel::reloadShowingErrors() {
    // The keyword is read inside the guarded call, at the moment of the reload, so the result
    // matches what is in the field now.
    guarded(this, [this] { RefreshData(keyword()); });
}

void PassengerPanel::SourceSearchClick() { reloadShowingErrors(); }
void PassengerPanel::StatusChange() { reloadShowingErrors(); }

bool PassengerPanel::KeywordKeyPress(int key) {
    // Other keys return false and so go on to the edit field; returning true for them would block
    // typing.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    reloadShowingErrors();
    return true;
}

bool PassengerPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses of the keyword field are taken, and the type check is what makes the cast
    // below valid. A true result stops the event before the field sees it.
    if (watched == Keyword && event->type() == QEvent::KeyPress)
        return KeywordKeyPress(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

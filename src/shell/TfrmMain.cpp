#include "shell/TfrmMain.h"

#include "shell/MenuCommands.h"

#include "areacodes/AreaCodeEntry.h"
#include "common/AppInfo.h"
#include "common/DebugMemo.h"
#include "common/InstallLayout.h"
#include "common/Guard.h"
#include "common/Icons.h"
#include "datastore/ServerWatch.h"
#include "dbsetup/MigrationCommand.h"
#include "dbsetup/TfrmDatabaseSetup.h"
#include "groups/GroupBar.h"
#include "passengers/GroupProgress.h"
#include "groups/GroupFollow.h"
#include "passengers/ListFollow.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerPanel.h"
#include "passengers/ProcessPanel.h"
#include "playback/PlaybackController.h"
#include "playback/QtMediaPlayer.h"
#include "report/ReportCommand.h"
#include "shell/FirstSteps.h"
#include "telephony/PhonicUbox.h"
#include "telephony/TelephonyController.h"
#include "telephony/TelephonyPanel.h"

#include <QApplication>
#include <QTimer>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

// The order matters: buildCentre passes groupBar from the toolbar to the passenger panel,
// buildStatusBar passes that panel to groupProgress, and wireRooms and FormCreate use widgets from
// all three.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    resize(1013, 649);
    menu = std::make_unique<MainMenu>(menuBar());
    buildToolbar();
    buildCentre();
    buildStatusBar();
    wireRooms();
    // Key preview: the window sees every key before the focused control does.
    qApp->installEventFilter(this);
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // Taken off first, so that no key pressed while the children are going away still reaches
    // eventFilter.
    qApp->removeEventFilter(this);
    // Children end in the order they were made, the panels before the controllers that watch and drive them:
    // the controllers end first, while every panel is still whole.
    delete findChild<TelephonyController*>(QString(), Qt::FindDirectChildrenOnly);
    // Deleting a child also takes it off the window's list of children, so QObject's own cleanup
    // does not delete either controller a second time.
    delete findChild<PlaybackController*>(QString(), Qt::FindDirectChildrenOnly);
}

void TfrmMain::buildToolbar() {
    ObjectToolbar = addToolBar(QStringLiteral("_ObjectToolbar"));
    ObjectToolbar->setObjectName(QStringLiteral("_ObjectToolbar"));
    ObjectToolbar->setMovable(false);
    ObjectToolbar->setFixedHeight(29);
    ObjectToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ObjectToolbar->setIconSize(QSize(18, 18));
    auto toolButton = [this](const char* name, const QString& caption, const QString& glyph, const QColor& colour) {
        auto* b = new QToolButton(ObjectToolbar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(Icons::tool(glyph, colour));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    AccountAdmin = toolButton("_AccountAdmin", QStringLiteral("分组管理"), QStringLiteral("组"), QColor(48, 93, 184));
    ImportDetail =
        toolButton("_ImportDetail", QStringLiteral("导入乘客资料"), QStringLiteral("入"), QColor(30, 160, 60));
    ObjectToolbar->addWidget(AccountAdmin);
    ObjectToolbar->addWidget(ImportDetail);
    ObjectToolbar->addSeparator();
    groupBar = new GroupBar(ObjectToolbar);
    ObjectToolbar->addWidget(groupBar);
}

void TfrmMain::buildCentre() {
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("_PageControl"));
    PageControl->tabBar()->hide();
    PageControl->setDocumentMode(true);
    auto* page = new QWidget(PageControl);
    PageControl->addTab(page, QString());
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    Splitter1 = new QSplitter(Qt::Horizontal, page);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    auto* centre = new QWidget(Splitter1);
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    processPanel = new ProcessPanel(page);
    passengers = new PassengerPanel(*groupBar, *processPanel, centre);
    Debug = new DebugMemo(centre);
    listArea = new QStackedWidget(centre);
    firstSteps = new FirstSteps(listArea);
    listArea->addWidget(passengers);
    listArea->addWidget(firstSteps);
    centreLayout->addWidget(listArea, 1);
    centreLayout->addWidget(Debug);
    // The right panel scrolls rather than forcing its full height on the window: on a 1366 x 768 screen with a title
    // bar and a taskbar the window would otherwise reach below the screen and lose its status bar.
    auto* rightColumn = new QWidget(Splitter1);
    auto* rightLayout = new QVBoxLayout(rightColumn);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto* right = new QScrollArea(rightColumn);
    right->setFrameShape(QFrame::NoFrame);
    right->setWidgetResizable(true);
    right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    telephony = new TelephonyPanel(right);
    right->setWidget(telephony);
    areaCode = new AreaCodeEntry([this](const QString& caption) { telephony->setDialCaption(caption); }, Debug,
                                 telephony);
    telephony->setAreaCodeWidget(areaCode);
    // Never narrower than the panel, with room for the scroll bar when there is one.
    right->setMinimumWidth(std::max(telephony->minimumSizeHint().width(), telephony->minimumWidth()) +
                           right->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    rightLayout->addWidget(right, 1);
    // The line in use stays in view under the scrolling panel, however short the screen and however long the
    // registration's words: it is what the operator checks before dialling.
    rightLayout->addWidget(telephony->CallWords);
    rightLayout->addWidget(telephony->CallNotice);
    rightLayout->addWidget(telephony->LineInUse);
    Splitter1->addWidget(centre);
    Splitter1->addWidget(rightColumn);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({675, 338});
    pageLayout->addWidget(Splitter1);
    setCentralWidget(PageControl);
}

void TfrmMain::buildStatusBar() {
    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusBar1->setFixedHeight(31);
    RzStatusBar1->setSizeGripEnabled(false);
    // A width of 0 means no fixed width. Of these four labels only ScrollTips uses it, and its
    // stretch factor of 1 below lets it take the room the others leave.
    auto pane = [this](const char* name, int width) {
        auto* l = new QLabel(RzStatusBar1);
        l->setObjectName(QString::fromLatin1(name));
        if (width > 0)
            l->setFixedWidth(width);
        return l;
    };
    VersionStatus = pane("_VersionStatus", 89);
    StatusTips = pane("_StatusTips", 360);
    ScrollTips = pane("_ScrollTips", 0);
    UpdateIcon = pane("_UpdateIcon", 34);
    UpdateIcon->setToolTip(QStringLiteral("点击显示更新日记详情"));
    UpdateIcon->setPixmap(Icons::tool(QStringLiteral("i"), QColor(48, 93, 184)).pixmap(20, 20));
    UpdateIcon->setAlignment(Qt::AlignCenter);
    RzStatusBar1->addWidget(VersionStatus);
    RzStatusBar1->addWidget(StatusTips);
    RzStatusBar1->addWidget(ScrollTips, 1);
    groupProgress = new GroupProgress(*passengers, RzStatusBar1);
    RzStatusBar1->addWidget(groupProgress);
    RzStatusBar1->addWidget(UpdateIcon);
    setStatusBar(RzStatusBar1);
}

void TfrmMain::wireRooms() {
    connect(menu->X1, &QAction::triggered, this, &TfrmMain::X1Click);
    connect(menu->Report, &QAction::triggered, this, [this] { ReportCommand::saveClick(this, *groupBar); });
    connect(menu->ReportPrint, &QAction::triggered, this, [this] { ReportCommand::printClick(this, *groupBar); });

    // groups
    connect(groupBar, &GroupBar::groupChanged, this, [this] {
        showListOrFirstSteps();
        // The same group again (its trip or name edited): the operator's ticks and the monitor cells stay.
        const bool same = !m_listedGroup.isEmpty() && groupBar->value() == m_listedGroup;
        m_listedGroup = groupBar->value();
        guarded(this, [this, same] {
            if (same)
                ListFollow::reload(*passengers);
            else
                passengers->RefreshData(passengers->keyword());
        });
    });
    const auto accountAdmin = [this] { guarded(this, [this] { groupBar->AccountAdminClick(); }); };
    connect(firstSteps->NewGroup, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { groupBar->NewGroupClick(); }); });
    connect(AccountAdmin, &QToolButton::clicked, this, accountAdmin);
    connect(menu->AccountAdmin, &QAction::triggered, this, accountAdmin);

    // passengers
    passengers->importer().setGroupSelector(groupBar->Grouplist);
    connect(ImportDetail, &QToolButton::clicked, passengers, [this] { passengers->importer().ImportDetailClick(); });
    connect(menu->ImportDetail, &QAction::triggered, passengers,
            [this] { passengers->importer().ImportDetailClick(); });
    connect(firstSteps->Import, &QPushButton::clicked, passengers,
            [this] { passengers->importer().ImportDetailClick(); });

    // telephony
    auto* calls =
        new TelephonyController(std::make_unique<PhonicUbox>(), *telephony, *Debug, *passengers, *groupBar, this);
    const auto lineSetup = [calls] { calls->line.LineSetupClick(); };
    connect(menu->LineSetup, &QAction::triggered, calls, lineSetup);
    connect(firstSteps->LineSetup, &QPushButton::clicked, calls, lineSetup);
    connect(menu->DatabaseSetup, &QAction::triggered, this, [this] { TfrmDatabaseSetup(this).exec(); });
    connect(menu->MigrateToServer, &QAction::triggered, this, [this] { MigrationCommand::run(this); });

    // playback
    new PlaybackController(*passengers, *groupBar, *Debug, std::make_unique<QtMediaPlayer>(), this);

    // area codes: the dial button takes no focus, so a code just typed is looked up before the booking line is dialed
    calls->dialer.setBeforeBookingLine([this] { return areaCode->settle(); });

    // the office server: what other seats change, and the connection coming and going
    auto* watch = new ServerWatch(this);
    connect(watch, &ServerWatch::groupChanged, passengers, [this](qint64 group) {
        if (groupBar->value() == QString::number(group))
            guarded(this, [this] { ListFollow::reload(*passengers); });
    });
    connect(watch, &ServerWatch::groupsChanged, groupBar, [this] {
        guarded(this, [this] { GroupFollow::reload(*groupBar); });
    });
    connect(watch, &ServerWatch::connectionLost, this, [this, calls](const QString& text) {
        StatusTips->setText(QStringLiteral("与办公室数据库的连接已断开，正在重新连接..."));
        Debug->addLine(text);
        calls->batch.DatabaseLost();
    });
    connect(watch, &ServerWatch::connectionBack, this, [this] {
        StatusTips->setText(QStringLiteral("已重新连接办公室数据库。"));
        guarded(this, [this] {
            if (!GroupFollow::reload(*groupBar))
                ListFollow::reload(*passengers);
        });
    });

    // menu commands
    auto* commands = new MenuCommands(this, [this] { close(); });
    connect(menu->C1, &QAction::triggered, commands, &MenuCommands::C1Click);
    connect(menu->SQLCE1, &QAction::triggered, commands, &MenuCommands::SQLCE1Click);
    connect(menu->N8, &QAction::triggered, commands, &MenuCommands::N8Click);
    connect(menu->N4, &QAction::triggered, commands, &MenuCommands::N4Click);
    connect(menu->K1, &QAction::triggered, commands, &MenuCommands::K1Click);
    connect(menu->N5, &QAction::triggered, commands, &MenuCommands::N5Click);
    connect(menu->U1, &QAction::triggered, commands, &MenuCommands::U1Click);
    connect(menu->A1, &QAction::triggered, commands, &MenuCommands::A1Click);
    commands->setLineSetup(lineSetup);
    connect(firstSteps, &FirstSteps::guideRequested, commands,
            [commands] { commands->openGuide(QStringLiteral("first-use")); });
}

// Asks the group bar afresh at each call instead of keeping a flag, so it has to run after the
// groups have changed, as it does in FormShow and on groupChanged. The cast gives both branches of
// the conditional the common type QWidget*.
void TfrmMain::showListOrFirstSteps() {
    listArea->setCurrentWidget(groupBar->hasGroups() ? static_cast<QWidget*>(passengers) : firstSteps);
}

void TfrmMain::FormCreate() {
    VersionStatus->setText(QStringLiteral("版本:") + AppInfo::versionText());
    InstallLayout::makePrivateFolder(AppInfo::recordBaseFolder());
    // The title takes the first three characters of the version, not three parts of it: "5.1.2"
    // gives " V5.1", while the status bar shows the text in full.
    setWindowTitle(AppInfo::ProductTitle + QStringLiteral(" V") + AppInfo::versionText().left(3));
    SetColor();
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Show events come again when the window is hidden or minimised and brought back, but the
    // first load must run once. The flag is set before FormShow, so a show event arriving during
    // the load does not start it again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    // The taskbar shows the main window's own title. An application display name is left unset: Qt would append it
    // to the title of every other window and message box ("提示 — 岚柏铁路…").
    guarded(this, [this] {
        groupBar->GetGroupList();
        areaCode->restoreLastCode();
        showListOrFirstSteps();
        groupBar->updateRecordPaths();
        m_listedGroup = groupBar->value();
        passengers->RefreshData(passengers->keyword());
    });
    // Once the window is on the screen: a message shown from its show event would keep it from appearing until
    // the message is answered.
    QTimer::singleShot(0, this, [this] { findChild<TelephonyController*>()->KeepLeftoverRecordings(); });
}

void TfrmMain::SetColor() {
    const QString menuSheet = QStringLiteral(
        "QMenu { background: rgb(246,246,246); }"
        "QMenu::item { padding: 4px 24px 4px 28px; }"
        "QMenu::item:selected { background: rgb(185,200,229); border: 1px solid rgb(48,93,184); color: black; }"
        "QMenu::separator { height: 1px; background: rgb(233,238,238); margin: 2px 4px 2px 28px; }"
        "QMenuBar::item:selected { background: rgb(185,200,229); border: 1px solid rgb(48,93,184); }");
    // A sheet set on the menu bar also reaches its menus, which are its children. The two panels'
    // popup menus lie outside it and get the same sheet one by one.
    menuBar()->setStyleSheet(menuSheet);
    passengers->PopupMenu->setStyleSheet(menuSheet);
    telephony->PopupMenuTool->setStyleSheet(menuSheet);
    const QString toolSheet = QStringLiteral(
        "QToolButton:hover, QToolButton:pressed { background: rgb(185,200,229); border: 1px solid rgb(48,93,184); }");
    for (QToolButton* b : {AccountAdmin, ImportDetail})
        b->setStyleSheet(toolSheet);
}

// Installed on the application, this sees the events of every window in the program, so it has to
// pick out its own. It returns false on each path: the key is only looked at and goes on to the
// focused control as usual.
bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // The cast is valid because the test above let only widgets through; Qt also delivers key
    // presses to window objects that are not widgets.
    auto* widget = static_cast<QWidget*>(watched);
    // A key travelling up the parent chain passes here once per widget: act when it reaches its first receiver.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : widget->window();
    // With a text field in focus that ignores the key, the event passes for the field, its panel
    // and then the window, but only the field equals first, so Debug toggles once and not back
    // again. The second test leaves out keys typed in a dialog, which is a window of its own.
    if (widget == first && widget->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(e);
        FormKeyDown(key->key(), key->modifiers());
    }
    return false;
}

void TfrmMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_I && (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier))
        Debug->setVisible(!Debug->isVisible());
}

void TfrmMain::X1Click() { close(); }

void TfrmMain::closeEvent(QCloseEvent* e) {
    auto* calls = findChild<TelephonyController*>();
    // During a call or a batch the operator is asked first; on Yes the call is hung up before the box is closed.
    if (!calls->FormCloseQuery()) {
        e->ignore();
        return;
    }
    calls->FormClose();
    e->accept();
    QApplication::quit();
}

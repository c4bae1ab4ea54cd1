#include "areacodes/AreaCodeEntry.h"
#include "common/AppInfo.h"
#include "common/DebugMemo.h"
#include "common/Prompt.h"
#include "groups/GroupBar.h"
#include "groups/TfrmGroupModi.h"
#include "passengers/PassengerModel.h"
#include "passengers/PassengerPanel.h"
#include "shell/FirstSteps.h"
#include "shell/QtTranslations.h"
#include "shell/TfrmMain.h"
#include "support/TestFolder.h"
#include "telephony/TelephonyController.h"
#include "telephony/TelephonyPanel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void captionAndVersionPaneCarryTheVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("caption");
        QTest::newRow("stamped") << QStringLiteral("1.0.0.6") << QStringLiteral("岚柏铁路电话订票助手 V1.0");
        QTest::newRow("no note") << QStringLiteral("0") << QStringLiteral("岚柏铁路电话订票助手 V0");
        QTest::newRow("two digits") << QStringLiteral("12.3.0.1") << QStringLiteral("岚柏铁路电话订票助手 V12.");
    }
    void captionAndVersionPaneCarryTheVersion() {
        QFETCH(QString, version);
        QFETCH(QString, caption);
        TestFolder folder;
        AppInfo::setVersionText(version);
        TfrmMain w;
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.VersionStatus->text(), QStringLiteral("版本:") + version);
        QVERIFY(QDir(folder.path() + QStringLiteral("RecordSave")).exists());
    }

    // Qt's own windows speak Chinese whatever the system's language (the tests run with LC_ALL=C.UTF-8).
    void qtsOwnWindowsSpeakChinese() {
        QVERIFY(loadQtChineseTranslations());
        QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("打开"));
    }

    // A code typed and dialed at once with the dial button (which takes no focus, so the field is never left) is
    // looked up first: the number dialed is the code the field shows, or nothing is dialed when it has no match.
    void typedAreaCodeThenDial_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QStringList>("shown");
        const QString ask = QStringLiteral("尚未打开语音盒通讯,是否马上打开?");
        QTest::newRow("code") << "010" << "直拨010-95105105" << "北京" << QStringList{ask};
        QTest::newRow("city") << " 深圳" << "直拨0755-95105105" << "深圳" << QStringList{ask};
        QTest::newRow("no match") << "999" << "直拨95105105" << "" << QStringList{"没有符合条件的数据"};
    }
    void typedAreaCodeThenDial() {
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        QFETCH(QString, city);
        QFETCH(QStringList, shown);
        TestFolder folder;
        folder.exec("insert into _AreaNumber(CodeID,Tagname) values('010','北京')");
        folder.exec("insert into _AreaNumber(CodeID,Tagname) values('0755','深圳')");
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.areaCode->CodeID->setFocus();
        w.areaCode->CodeID->setText(typed); // typed; the field keeps the focus
        // The box is not open: the dial asks to open it, which shows the caption the dial would have used.
        QString captionAtDial;
        if (shown.size() == 1 && shown[0].startsWith(QStringLiteral("尚未"))) Prompt::Test::answer(Prompt::No);
        w.findChild<QToolButton*>(QStringLiteral("_CALLNUMBER"))->click();
        captionAtDial = w.findChild<QToolButton*>(QStringLiteral("_CALLNUMBER"))->text();
        QCOMPARE(Prompt::Test::texts(), shown);
        QCOMPARE(captionAtDial, caption);
        QCOMPARE(w.areaCode->Tagname->text(), city);
    }

    void withoutGroupsEverythingIsEmpty() {
        TestFolder folder;
        TfrmMain w;
        w.show();
        QCOMPARE(w.groupBar->Grouplist->count(), 0);
        QCOMPARE(w.groupBar->value(), QString());
        QCOMPARE(w.groupBar->trainNumber(), QString());
        QCOMPARE(w.passengers->model().count(), 0);
        QCOMPARE(w.groupBar->recordFolder(), folder.path() + QStringLiteral("RecordSave/"));
    }

    // A new database holds no group: the list area shows the three first steps until the first group is made.
    void firstStepsUntilTheFirstGroup() {
        TestFolder folder;
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.firstSteps->isVisible());
        QVERIFY(!w.passengers->isVisible());
        QCOMPARE(w.firstSteps->NewGroup->text(), QStringLiteral("新建分组"));
        QCOMPARE(w.firstSteps->Import->text(), QStringLiteral("导入乘客"));
        QCOMPARE(w.firstSteps->LineSetup->text(), QStringLiteral("设置线路"));

        // 导入乘客 before any group says where groups are made.
        Prompt::Test::answer(Prompt::No);
        w.firstSteps->Import->click();
        QCOMPARE(Prompt::Test::shown().size(), 1);
        QVERIFY(Prompt::Test::shown().at(0).text.contains(QStringLiteral("分组管理")));

        // 新建分组 opens the group dialog itself; the group made there brings the list.
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfrmGroupModi*>(QApplication::activeModalWidget());
            if (!dialog) return;
            title = dialog->windowTitle();
            dialog->GroupName->setText(QStringLiteral("第一团"));
            dialog->TrainNumber->setText(QStringLiteral("K1"));
            dialog->nDate->setText(QStringLiteral("0305"));
            dialog->OK->click();
            if (dialog->isVisible()) dialog->reject();
        });
        w.firstSteps->NewGroup->click();
        QCOMPARE(title, QStringLiteral("添加新分组"));
        QCOMPARE(folder.scalar("select count(*) from _Group"), 1);
        QVERIFY(w.passengers->isVisible());
        QVERIFY(!w.firstSteps->isVisible());
        QCOMPARE(w.groupBar->name(), QStringLiteral("第一团"));
    }

    void existingGroupsShowTheList() {
        TestFolder folder;
        folder.exec("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) values('一团','K1',305,1,2)");
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.passengers->isVisible());
        QVERIFY(!w.firstSteps->isVisible());
    }

    // The group on show edited (its trip or name): the list is read again with the operator's ticks and monitor
    // cells; another group's list starts without them.
    void groupEditKeepsTicksAndMonitorCells() {
        TestFolder folder;
        folder.exec("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) values('一团','K1',305,1,2)");
        folder.exec("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) values('二团','K2',306,1,2)");
        folder.exec("insert into _Customer(Seq,CustomerName,CardID,uGroup) values('1','甲','1',2),('2','乙','2',2)");
        TfrmMain w;
        w.show();
        PassengerModel& model = w.passengers->model();
        QCOMPARE(model.count(), 2);
        model.setTicked(1, true);
        model.setSubItem(0, PassengerRow::Monitor, QStringLiteral("完成拨号"));
        folder.exec("update _Group set TrainNumber='K9' where Uniqid=2");
        emit w.groupBar->groupChanged(); // as after the group administration window
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.tickedRows(), std::vector<int>{1});
        QCOMPARE(model.subItem(0, PassengerRow::Monitor), QStringLiteral("完成拨号"));
        w.groupBar->Grouplist->setCurrentIndex(1);
        w.groupBar->GrouplistChange();
        QCOMPARE(model.count(), 0);
        w.groupBar->Grouplist->setCurrentIndex(0);
        w.groupBar->GrouplistChange();
        QCOMPARE(model.tickedRows(), std::vector<int>{});
        QCOMPARE(model.subItem(0, PassengerRow::Monitor), QString());
    }

    void everyRegionIsThereByName() {
        TestFolder folder;
        TfrmMain w;
        const char* names[] = {"_ObjectToolbar", "_AccountAdmin", "_ImportDetail", "_Grouplist", "_TrainNumber",
                               "_nDate", "_nFromStation", "_nToStation", "_PanelObject", "_Status", "_PlaySound",
                               "_Keyword", "_SourceSearch", "_RzListView", "_PanelDetail", "_Debug", "Splitter1",
                               "_PanelRight", "_Connect", "_Tool", "_RecordVoice", "_CodeID", "_Tagname",
                               "_CALLNUMBER", "_PanelDiag", "_Title", "RzToolButton1", "RzToolButton3", "_ShowDigit",
                               "RzToolButton31", "_CustomerCountTxt", "_TB0", "_TB1", "_TB2", "RzToolButton29",
                               "RzToolButton30", "RzToolButton4", "_chkRecord", "_InputOrderID", "_ComfirmOrderID",
                               "_PanleVDiag", "_VShowDigit", "RzToolButton2", "_Num1", "RzBmpButton11",
                               "_ProcessPanel", "_lblCaption", "RzStatusBar1", "_VersionStatus", "_StatusTips",
                               "_PageControl", "MainMenu1", "_PopupMenu", "PopupMenuTool"};
        for (const char* n : names)
            QVERIFY2(w.findChild<QObject*>(QString::fromLatin1(n)), n);
        QCOMPARE(w.passengers->PanelDetail->text(), QStringLiteral("  共 0  项"));
        QCOMPARE(w.Debug->toPlainText(), QStringLiteral("_Debug"));
        QVERIFY(!w.Debug->isVisibleTo(&w));
    }

    void lineInUseInView_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("practice line") << QStringLiteral("线路：练习线路 （语音盒通讯未打开）");
        QTest::newRow("a refused registration") << QStringLiteral(
            "线路：SIP pbx.office.example:5080 (TLS)，注册失败：服务器拒绝，请检查用户名和密码（403 Forbidden）");
    }
    // On the smallest screen the program is made for (1366 x 768, less a window manager's title bar) the line in use
    // is in view without scrolling, whatever the registration's words, and so is the whole keypad above it.
    void lineInUseInView() {
        QFETCH(QString, line);
        TestFolder folder;
        TfrmMain w;
        w.resize(1366, 768 - 24);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.telephony->LineInUse->setText(line);
        QApplication::processEvents();
        const auto onWindow = [&w](QWidget* child) { return QRect(child->mapTo(&w, QPoint(0, 0)), child->size()); };
        QLabel* shown = w.telephony->LineInUse;
        QVERIFY(shown->isVisible());
        QVERIFY2(w.centralWidget()->geometry().contains(onWindow(shown)), qPrintable(line));
        QVERIFY(shown->heightForWidth(shown->width()) <= shown->height());
        auto* scroll = w.findChild<QScrollArea*>();
        QVERIFY(scroll && scroll->widget() == w.telephony);
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QVERIFY(QRect(scroll->viewport()->mapTo(&w, QPoint(0, 0)), scroll->viewport()->size())
                    .contains(onWindow(w.findChild<QWidget*>(QStringLiteral("_PanleVDiag")))));
    }

    // The window's children end in the order they were made, the panels before the controllers behind them; a
    // controller still watching a panel's field while the panel ends works on a half-destroyed object.
    void controllersEndBeforeThePanelsTheyWatch() {
        TestFolder folder;
        auto* w = new TfrmMain;
        w->show();
        QPointer<TelephonyController> controller = w->findChild<TelephonyController*>();
        QVERIFY(controller);
        bool watchedWhileEnding = false;
        connect(w->findChild<QLineEdit*>(QStringLiteral("_InputOrderID")), &QObject::destroyed,
                [&] { watchedWhileEnding = !controller.isNull(); });
        delete w;
        QVERIFY(!watchedWhileEnding);
    }

    void ctrlAltIToggesTheMemoAndTheKeyStillArrives() {
        TestFolder folder;
        // With a group, so the passenger list (and its keyword field) is shown rather than the first steps.
        folder.exec("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) values('一团','K1',305,1,2)");
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLineEdit* keyword = w.passengers->Keyword;
        keyword->setFocus();
        struct Counter : QObject {
            int presses = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                presses += e->type() == QEvent::KeyPress;
                return false;
            }
        } counter;
        keyword->installEventFilter(&counter);
        QTest::keyClick(keyword, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(w.Debug->isVisible());
        QTest::keyClick(keyword, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(!w.Debug->isVisible());
        QTest::keyClick(keyword, Qt::Key_I, Qt::ControlModifier);
        QTest::keyClick(keyword, Qt::Key_I, Qt::AltModifier);
        QVERIFY(!w.Debug->isVisible());
        QTest::keyClick(keyword, Qt::Key_A);
        QVERIFY(keyword->text().endsWith(QLatin1Char('a')));
        // Every key, the toggling ones included, reached the focused field (modifier presses count too).
        QCOMPARE(counter.presses, 4 + 3 + 2 + 2 + 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"

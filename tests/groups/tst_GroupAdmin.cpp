/*
 * Exercises the group administration window against a fresh test folder for each test. Most tests
 * fill the tables with threeGroups(), load the list with RefreshData() and then call a command,
 * checking both the rows shown and the rows stored. Commands that open the add or change dialog do
 * not return until it closes, so the action for the dialog is queued with whenModal beforehand.
 * Answers to questions are likewise set before the command that asks.
 */
#include "common/Prompt.h"
#include "datastore/DbError.h"
#include "groups/TfrmGroupAdmin.h"
#include "groups/TfrmGroupModi.h"
#include "support/TestFolder.h"

#include "ModalDriver.h"

#include <QtTest>

#include <memory>

// The group administration window: list, add, change, delete.
class TestGroupAdmin : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    // Declared after the folder and released before it, so the window does not outlive the data it
    // works on.
    std::unique_ptr<TfrmGroupAdmin> admin;

    // Groups 1 "甲" (2 passengers), 2 " 乙 " (1 passenger), 3 "丙" (1 passenger).
    void threeGroups() {
        // The rows hold the awkward cases on purpose: a name with blanks around it, a date stored
        // as 305 without its leading zero, and a null date.
        folder->exec(
            QStringLiteral("insert into _Group(Uniqid,GroupName,TrainNumber,nDate,nFromStation,nToStation) values"
                           "(1,'甲','K1',305,3,7),(2,' 乙 ','T2',1231,1,50),(3,'丙','D3',null,2,4);"
                           "insert into _Customer(Seq,CustomerName,CardID,uGroup) values"
                           "('1','张','110',1),('2','王','120',1),('1','李','130',2),('1','赵','140',3);"));
    }
    // The five visible columns of one row as text, in header order. The row must exist, since
    // topLevelItem() gives null beyond the end.
    QStringList row(int i) const {
        QStringList out;
        for (int c = 0; c < 5; ++c)
            out.append(admin->RzListView->topLevelItem(i)->text(c));
        return out;
    }
    // Replaces the selection. The numbers are list positions, not ids: with newest first, row 0 is
    // group 3 and row 2 is group 1.
    void select(std::initializer_list<int> rows) {
        admin->RzListView->clearSelection();
        for (int r : rows)
            admin->RzListView->topLevelItem(r)->setSelected(true);
    }
    // Asks the database rather than the list, so a test can tell what was stored from what is
    // merely shown.
    qint64 count(const char* table) { return folder->scalar(QStringLiteral("select count(*) from %1").arg(table)); }

private slots:
    void init() {
        // The folder comes first because the window is built on top of it.
        folder = std::make_unique<TestFolder>();
        admin = std::make_unique<TfrmGroupAdmin>();
    }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        admin.reset();
        folder.reset();
    }

    void windowLayout() {
        QCOMPARE(admin->windowTitle(), QStringLiteral("分组管理"));
        QCOMPARE(admin->size(), QSize(586, 364));
        const std::pair<QToolButton*, const char*> buttons[] = {{admin->Add, "添加新分组"},
                                                                {admin->Modi, "修改分组"},
                                                                {admin->Del, "删除分组"},
                                                                {admin->Import, "导入分组"},
                                                                {admin->Close, "关闭"}};
        for (const auto& [b, text] : buttons)
            QCOMPARE(b->text(), QString::fromUtf8(text));
        QStringList menu;
        for (QAction* a : admin->PopupMenu->actions())
            menu.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(menu, (QStringList{"全选", "-", "添加新分组", "修改分组", "-", "删除分组"}));
        QStringList header;
        for (int c = 0; c < admin->RzListView->columnCount(); ++c)
            header.append(admin->RzListView->headerItem()->text(c));
        QCOMPARE(header, (QStringList{"分组名称", "车次", "日期", "乘车站编号", "到达站编号"}));
        QCOMPARE(admin->RzListView->columnWidth(0), 150);
        QCOMPARE(admin->RzListView->columnWidth(4), 148);
    }

    void listNewestFirst() {
        threeGroups();
        admin->RefreshData();
        QCOMPARE(admin->RzListView->topLevelItemCount(), 3);
        // A null date is shown as 0000, and 305 two rows further down as 0305.
        QCOMPARE(row(0), (QStringList{"丙", "D3", "0000", "2", "4"}));
        QCOMPARE(row(1), (QStringList{"乙", "T2", "1231", "1", "50"}));
        QCOMPARE(row(2), (QStringList{"甲", "K1", "0305", "3", "7"}));
        // The id travels with the row as item data, since names need not be unique and the shown
        // text is trimmed.
        QCOMPARE(admin->RzListView->topLevelItem(1)->data(0, TfrmGroupAdmin::UniqidRole).toString(),
                 QStringLiteral("2"));
        QCOMPARE(admin->StatusPanel->text(), QStringLiteral(" 共 3 项"));
    }

    void shownWindowReloads() {
        threeGroups();
        // RefreshData() is not called here, so the three rows can only come from showing the
        // window. The action runs once exec() has started its event loop.
        whenModal<TfrmGroupAdmin>([](TfrmGroupAdmin* w) {
            QCOMPARE(w->RzListView->topLevelItemCount(), 3);
            w->Close->click();
        });
        // Closing by the button ends the dialog as rejected; there is nothing to accept, as each
        // command stores its own change.
        QCOMPARE(admin->exec(), int(QDialog::Rejected));
    }

    void selectAll() {
        threeGroups();
        admin->RefreshData();
        admin->N6->trigger();
        QCOMPARE(admin->RzListView->selectedItems().size(), 3);
    }

    void addThroughTheDialog() {
        threeGroups();
        admin->RefreshData();
        // Whatever an earlier change left in the dialog is cleared for a new group.
        select({1});
        // This first opening loads group 2 into the dialog and cancels, which gives the add below
        // something to clear.
        whenModal<TfrmGroupModi>([](TfrmGroupModi* d) { d->CancleClick(); });
        admin->ModiClick();
        whenModal<TfrmGroupModi>([](TfrmGroupModi* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("添加新分组"));
            // Tag 0 marks a new group; when changing, it holds the id of the group.
            QCOMPARE(d->Tag, 0);
            QCOMPARE(d->GroupName->text(), QString());
            QCOMPARE(d->TrainNumber->text(), QString());
            QCOMPARE(d->nDate->text(), QString());
            QCOMPARE(d->nFromStation->value(), 1);
            QCOMPARE(d->nToStation->value(), 1);
            d->GroupName->setText(QStringLiteral("丁"));
            d->TrainNumber->setText(QStringLiteral("G4"));
            d->nDate->setText(QStringLiteral("0401"));
            d->OK->click();
        });
        admin->Add->click();
        // The new group gets the highest id and so appears on top, already reloaded from the
        // table.
        QCOMPARE(row(0), (QStringList{"丁", "G4", "0401", "1", "1"}));
        QCOMPARE(admin->StatusPanel->text(), QStringLiteral(" 共 4 项"));
    }

    void changeTheFirstSelectedRow() {
        threeGroups();
        admin->RefreshData();
        // The lower row is selected first, yet row 1 must be the one that opens: the position in
        // the list decides, not the order of selecting.
        select({2, 1});
        whenModal<TfrmGroupModi>([](TfrmGroupModi* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改分组"));
            QCOMPARE(d->Tag, 2);
            // Stored with a blank on either side, the name reaches the dialog trimmed, and saving
            // writes it back that way.
            QCOMPARE(d->GroupName->text(), QStringLiteral("乙"));
            QCOMPARE(d->TrainNumber->text(), QStringLiteral("T2"));
            QCOMPARE(d->nDate->text(), QStringLiteral("1231"));
            QCOMPARE(d->nFromStation->value(), 1);
            QCOMPARE(d->nToStation->value(), 50);
            d->TrainNumber->setText(QStringLiteral("T22"));
            d->OKClick();
        });
        admin->ModiClick();
        QCOMPARE(row(1), (QStringList{"乙", "T22", "1231", "1", "50"}));
        // Saved without renaming: the name is now stored trimmed.
        QCOMPARE(folder->text(QStringLiteral("select GroupName from _Group where Uniqid=2")), QStringLiteral("乙"));
    }

    void cancelChangesNothingAndDoesNotReload() {
        threeGroups();
        admin->RefreshData();
        whenModal<TfrmGroupModi>([this](TfrmGroupModi* d) {
            d->GroupName->setText(QStringLiteral("不存"));
            d->TrainNumber->setText(QStringLiteral("K0"));
            d->nDate->setText(QStringLiteral("0101"));
            // A group added behind the window's back serves as a probe: a reload after cancelling
            // would show it.
            folder->exec(QStringLiteral("insert into _Group(GroupName) values('别处加的')"));
            d->CancleClick();
        });
        admin->AddClick();
        // Three rows shown against four stored proves that the list was not read again.
        QCOMPARE(admin->RzListView->topLevelItemCount(), 3);
        QCOMPARE(count("_Group"), 4);
    }

    void commandsWithoutSelection() {
        threeGroups();
        admin->RefreshData();
        admin->show();
        QApplication::setActiveWindow(admin.get());
        // focusWidget() only reports a widget in the active window, so the focus check below needs
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(admin.get()));
        // Moves the focus away from the list, so that finding it there afterwards proves the
        // warnings put it back.
        admin->Add->setFocus();
        admin->ModiClick();
        admin->DelClick();
        QCOMPARE(Prompt::Test::texts(), (QStringList{"请选择要修改的分组.", "请选择要删除的项"}));
        for (const Prompt::Shown& s : Prompt::Test::shown())
            QCOMPARE(s.icon, Prompt::Icon::Warning);
        QCOMPARE(QApplication::focusWidget(), admin->RzListView);
        QCOMPARE(count("_Group"), 3);
    }

    void deleteAsks_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("question");
        const QString note = QStringLiteral("\r\n(提示:删除组时将会一并该分组下的所有数据)");
        // A single row is named in the question, with its blanks trimmed; several rows are only
        // counted.
        QTest::newRow("one") << QList<int>{1} << QStringLiteral("是否要删除: 乙") + note;
        QTest::newRow("two") << QList<int>{0, 2} << QStringLiteral("是否要删除选中的 2 个项?") + note;
    }
    void deleteAsks() {
        QFETCH(QList<int>, rows);
        QFETCH(QString, question);
        threeGroups();
        admin->RefreshData();
        admin->RzListView->clearSelection();
        for (int r : rows)
            admin->RzListView->topLevelItem(r)->setSelected(true);
        // The answer must be waiting before DelClick(), which asks its question during the call.
        Prompt::Test::answer(Prompt::No);
        admin->DelClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{question});
        QCOMPARE(Prompt::Test::shown().constFirst().icon, Prompt::Icon::Question);
        QCOMPARE(Prompt::Test::shown().constFirst().buttons, Prompt::Yes | Prompt::No);
        QCOMPARE(count("_Group"), 3);
        // All four passengers remain, so declining leaves both tables alone.
        QCOMPARE(count("_Customer"), 4);
    }

    void deleteTwoGroupsWithTheirPassengers() {

        FILE_ENGINE_ONLY();
        threeGroups();
        admin->RefreshData();
        select({0, 2}); // 丙 and 甲
        Prompt::Test::answer(Prompt::Yes);
        admin->Del->click();
        // group_concat joins all remaining ids into one text, so a single comparison shows both
        // that group 2 stayed and that the others are gone.
        QCOMPARE(folder->text(QStringLiteral("select group_concat(Uniqid) from _Group")), QStringLiteral("2"));
        // 李 is the only passenger of group 2; the other three belonged to the deleted groups.
        QCOMPARE(folder->text(QStringLiteral("select group_concat(CustomerName) from _Customer")),
                 QStringLiteral("李"));
        QCOMPARE(admin->RzListView->topLevelItemCount(), 1);
        QCOMPARE(admin->StatusPanel->text(), QStringLiteral(" 共 1 项"));
    }

    void failedDeletionKeepsGroupsAndPassengers() {

        FILE_ENGINE_ONLY();
        threeGroups();
        admin->RefreshData();
        // The trigger makes any deletion of a passenger fail with this text, so the command fails
        // part way and must leave both tables as they were.
        folder->exec(QStringLiteral("create trigger keep before delete on _Customer begin select raise(abort, "
                                    "'database is locked'); end"));
        // Row 2 is group 1 with its two passengers, which explains the final counts.
        select({2});
        Prompt::Test::answer(Prompt::Yes);
        // Called directly, the command lets the exception through to its caller.
        QVERIFY_THROWS_EXCEPTION(DbError, admin->DelClick());
        QCOMPARE(count("_Group"), 3);
        QCOMPARE(count("_Customer"), 4);
        // Through the button the engine's text is shown and the window goes on; later statements still work.
        Prompt::Test::answer(Prompt::Yes);
        admin->Del->click();
        QCOMPARE(Prompt::Test::texts().constLast(), QStringLiteral("database is locked"));
        QCOMPARE(Prompt::Test::shown().constLast().title, QStringLiteral("错误"));
        QCOMPARE(count("_Group"), 3);
        folder->exec(QStringLiteral("drop trigger keep"));
        Prompt::Test::answer(Prompt::Yes);
        // No row is selected again: the selection outlived both failures, and the command works
        // once the trigger is gone.
        admin->DelClick();
        // One group of three and two passengers of four are gone.
        QCOMPARE(count("_Group"), 2);
        QCOMPARE(count("_Customer"), 2);
    }
};

QTEST_MAIN(TestGroupAdmin)
#include "tst_GroupAdmin.moc"

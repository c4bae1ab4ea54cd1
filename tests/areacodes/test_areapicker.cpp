/*
 * Exercises the area-code picker, the edit dialog behind it and the import, all reached through
 * the fixture's entry. Actions are started by clicks, menu actions, keys or direct handler calls,
 * and the outcome is read from the _AreaNumber table, the list, the current query, the recorded
 * prompts and the entry. Answers to prompts, file choices and the import preview have to be set
 * before the action that asks for them, since the action runs to its end in one call. The current
 * query decides what the list shows, so several tests narrow it first to see whether an action
 * resets it to the whole table.
 */
#include "AreaFixture.h"

#include "areacodes/AreaCodeImport.h"
#include "areacodes/TfrmEditFrom.h"
#include "common/Prompt.h"
#include "sheets/CsvFile.h"
#include "support/LongTaskCancel.h"
#include "support/PreviewAnswer.h"

#include <QCursor>
#include <QFile>
#include <QScreen>
#include <QtTest>

class TestAreaPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<AreaFixture> f;

    TfrmSelectFrom& picker() { return f->entry->picker(); }
    TfrmEditFrom& edit() { return picker().editForm(); }
    // The rows in list order as "code,city". The hidden third column with the row's Uniqid is left
    // out.
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < picker().RzListView->topLevelItemCount(); ++i)
            out.append(picker().RzListView->topLevelItem(i)->text(0) + "," +
                       picker().RzListView->topLevelItem(i)->text(1));
        return out;
    }
    // Replaces the selection by the rows whose code matches exactly. A code that is not listed
    // selects nothing and raises no failure, so the list has to be refreshed after rows are
    // inserted directly.
    void select(const QStringList& codes) {
        picker().RzListView->clearSelection();
        for (const QString& code : codes)
            for (QTreeWidgetItem* item : picker().RzListView->findItems(code, Qt::MatchExactly, 0))
                item->setSelected(true);
    }
    // An import file in the operator's code page, or in UTF-8 without a byte-order mark.
    QString csv(const QString& text, bool utf8 = false) {
        // The name is fixed, so a second call in one test replaces the first file. The QFile
        // closes when the function returns, so the content is written out before the caller uses
        // the path.
        const QString path = f->folder.path() + "codes.csv";
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(utf8 ? text.toUtf8() : CsvFile::encode(text));
        return path;
    }
    // Fills the dialog, presses "确认" and tells whether it was accepted.
    bool confirm(qint64 tag, const QString& code, const QString& city) {
        // The result of an earlier call would survive a refused OKClick; resetting it keeps an old
        // Accepted from passing as a new one.
        edit().setResult(QDialog::Rejected);
        // 0 stands for a new row; any other value is the Uniqid of the row being changed, which
        // the duplicate test leaves out.
        edit().Tag = tag;
        edit().CodeID->setText(code);
        edit().Tagname->setText(city);
        edit().OKClick();
        return edit().result() == QDialog::Accepted;
    }

private slots:
    void init() {
        f = std::make_unique<AreaFixture>();
        // The picker is mostly used without being shown, so the list is filled here; otherwise
        // select would find no rows.
        picker().RefreshData();
    }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        f.reset();
    }

    void layout() {
        QCOMPARE(picker().windowTitle(), QStringLiteral("选择区号"));
        QCOMPARE(picker().size(), QSize(259, 354));
        QCOMPARE(picker().OP->text(), QStringLiteral("操作"));
        QCOMPARE(picker().RzToolButton1->text(), QStringLiteral("刷新"));
        QCOMPARE(picker().NULL_->text(), QStringLiteral("不选"));
        QCOMPARE(picker().Selected->text(), QStringLiteral("确定"));
        QCOMPARE(picker().Cancel->text(), QStringLiteral("取消"));
        QStringList items;
        // Separators are written as "-", so the comparison covers the grouping of the menu as well
        // as its texts.
        for (QAction* a : picker().PopupMenu->actions())
            items.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, QStringList({"新增(&A)", "修改(&E)", "删除(&D)", "-", "导入(&I)", "-", "退出(&X)"}));
        QCOMPARE(picker().RzListView->headerItem()->text(0), QStringLiteral("区号"));
        QCOMPARE(picker().RzListView->headerItem()->text(1), QStringLiteral("城市"));
        QVERIFY(picker().RzListView->isColumnHidden(2));
        QCOMPARE(listed(), QStringList({"010,北京", "0755,深圳"}));
        // The hidden column ties a list row to its table row; the change dialog gets the same
        // number as its Tag.
        QCOMPARE(picker().RzListView->topLevelItem(0)->text(2), QString::number(f->idOf("010")));
    }

    void pickAppliesCodeCityAndCaption_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("确定") << 0;
        QTest::newRow("double-click") << 1;
        QTest::newRow("Enter") << 2;
    }
    void pickAppliesCodeCityAndCaption() {
        QFETCH(int, how);
        // Both rows are selected, and the double-click below names the second one, 0755. That 010
        // is still taken shows that the pick goes by the selection and not by the item clicked.
        select({"010", "0755"}); // the first selected row is taken
        if (how == 0)
            picker().Selected->click();
        else if (how == 1)
            emit picker().RzListView->itemDoubleClicked(picker().RzListView->topLevelItem(1), 0);
        else
            QTest::keyClick(picker().RzListView, Qt::Key_Return);
        QCOMPARE(picker().result(), int(QDialog::Accepted));
        QCOMPARE(f->entry->CodeID->text(), QStringLiteral("010"));
        QCOMPARE(f->entry->rememberedCode(), QStringLiteral("010"));
        QCOMPARE(f->entry->Tagname->text(), QStringLiteral("北京"));
        QCOMPARE(f->caption, QStringLiteral("直拨010-95105105"));
    }

    void pickWithoutSelectionAsks() {
        // -1 is neither Accepted nor Rejected, so finding it unchanged afterwards shows that the
        // picker was not closed.
        picker().setResult(-1);
        picker().SelectedClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("请选择项")});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Warning);
        QCOMPARE(Prompt::Test::shown().first().owner.data(), &picker());
        QCOMPARE(picker().result(), -1);
        QCOMPARE(f->entry->CodeID->text(), QString());
    }

    // Picking 0755 first gives the entry a code, city and caption to lose. "不选" counts as a
    // choice, so the dialog ends as Accepted and not as a cancel.
    void noneEmptiesTheEntry() {
        select({"0755"});
        picker().SelectedClick();
        picker().NULLClick();
        QCOMPARE(picker().result(), int(QDialog::Accepted));
        QCOMPARE(f->entry->CodeID->text(), QString());
        QCOMPARE(f->entry->Tagname->text(), QString());
        QCOMPARE(f->entry->rememberedCode(), QString());
        QCOMPARE(f->caption, QStringLiteral("直拨95105105"));
    }

    void cancelReturnsToTheRememberedCode_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("取消") << 0;
        QTest::newRow("退出(&X)") << 1;
        QTest::newRow("Escape") << 2;
    }
    void cancelReturnsToTheRememberedCode() {
        QFETCH(int, how);
        select({"0755"});
        // Makes 0755 the remembered code; the texts set next stand for input that was never
        // accepted.
        picker().SelectedClick();
        f->entry->CodeID->setText("07");
        f->entry->Tagname->setText("城市");
        if (how == 0)
            picker().Cancel->click();
        else if (how == 1)
            picker().N7->trigger();
        else
            QTest::keyClick(&picker(), Qt::Key_Escape);
        QCOMPARE(picker().result(), int(QDialog::Rejected));
        QCOMPARE(f->entry->CodeID->text(), QStringLiteral("0755"));
        QCOMPARE(f->caption, QStringLiteral("直拨0755-95105105"));
        // Cancelling restores the code and the caption from the remembered code but does not touch
        // the city, so the typed text stays.
        QCOMPARE(f->entry->Tagname->text(), QStringLiteral("城市"));
    }

    void refreshRepeatsTheCurrentQuery() {
        picker().setCurrentQuery("select * from _AreaNumber\nwhere CodeID like '%075%'\nor Tagname like '%075%'");
        picker().RefreshData();
        QCOMPARE(listed(), QStringList{"0755,深圳"});
        // 0751 contains 075 and so fits the query set above. The query names no order, and the new
        // row is expected after the older one.
        f->folder.exec("insert into _AreaNumber(CodeID,Tagname) values('0751','韶关')");
        picker().RzToolButton1->click();
        QCOMPARE(listed(), QStringList({"0755,深圳", "0751,韶关"}));
    }

    // The picker opens 20 pixels left of the pointer and level with it, so (100,100) gives
    // (80,100). Too near the right edge, x becomes 1024 - 265 - 20 = 739; too near the bottom, y
    // becomes 768 - 380 - 30 = 358. The two directions are decided separately, and "corner" needs
    // both.
    void placementNextToThePointer_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("room everywhere") << QPoint(100, 100) << QPoint(80, 100);
        QTest::newRow("right edge") << QPoint(900, 100) << QPoint(1024 - 265 - 20, 100);
        // 758 - 20 = 738 still follows the pointer. At 759 both rules give 739, so x passes from
        // one to the other without a jump.
        QTest::newRow("just fits right") << QPoint(758, 100) << QPoint(738, 100);
        QTest::newRow("touches right") << QPoint(759, 100) << QPoint(739, 100);
        QTest::newRow("bottom edge") << QPoint(100, 500) << QPoint(80, 768 - 380 - 30);
        // 367 + 380 = 747 still stays level with the pointer. One pixel lower the sum is 748,
        // which is 20 short of the screen height, and the picker jumps up to 358.
        QTest::newRow("just fits bottom") << QPoint(100, 367) << QPoint(80, 367);
        QTest::newRow("touches bottom") << QPoint(100, 368) << QPoint(80, 358);
        QTest::newRow("corner") << QPoint(1000, 760) << QPoint(739, 358);
    }
    void placementNextToThePointer() {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, topLeft);
        QCOMPARE(TfrmSelectFrom::placeNear(pointer, QSize(265, 380), QRect(0, 0, 1024, 768)), topLeft);
    }

    // The margins count from the edges of the screen given, not from 0: the right edge is 2048,
    // and 2048 - 265 - 20 = 1763, which is 1024 + 739.
    void placementOnASecondScreen() {
        QCOMPARE(TfrmSelectFrom::placeNear(QPoint(1024 + 900, 100), QSize(265, 380), QRect(1024, 0, 1024, 768)),
                 QPoint(1024 + 739, 100));
    }

    void showingPlacesAndFillsTheList() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Five pixels from the lower right corner, the pointer is too near both edges, so the
        // place depends only on the screen and the window size.
        QCursor::setPos(screen.right() - 5, screen.bottom() - 5);
        // Inserted after init filled the list, so a third row can appear only if showing the
        // picker runs the query again.
        f->folder.exec("insert into _AreaNumber(CodeID,Tagname) values('021','上海')");
        QPoint at;
        QStringList rows;
        whenModal<TfrmSelectFrom>([&](TfrmSelectFrom& p) {
            // Position and rows are read while the picker is up, because exec returns only after
            // it has closed.
            at = p.pos();
            rows = listed();
            p.Cancel->click();
        });
        picker().setCurrentQuery(TfrmSelectFrom::AllRows);
        picker().exec();
        QCOMPARE(rows.size(), 3);
        // The frame is included, as the margins are kept to the window with its border and title
        // bar.
        const QSize size = picker().frameGeometry().size();
        QCOMPARE(at, QPoint(screen.width() - size.width() - 20, screen.height() - size.height() - 30));
    }

    void addStoresANewCode() {
        whenModal<TfrmEditFrom>([&](TfrmEditFrom& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("添加"));
            QCOMPARE(d.Tag, qint64(0));
            QCOMPARE(d.CodeID->text(), QString());
            QTRY_VERIFY(d.CodeID->hasFocus());
            // The blanks must be gone when the row is stored; the select for '021' below would not
            // find " 021 ".
            d.CodeID->setText(" 021 ");
            d.Tagname->setText("上海");
            d.OK->click();
        });
        // This query would hide the new row. After a successful add the picker goes back to
        // AllRows, so the operator sees what was added.
        picker().setCurrentQuery("select * from _areanumber where CodeID='010'");
        picker().N1->trigger();
        QCOMPARE(f->folder.text("select Tagname from _AreaNumber where CodeID='021'"), QStringLiteral("上海"));
        QCOMPARE(picker().currentQuery(), TfrmSelectFrom::AllRows);
        QCOMPARE(listed(), QStringList({"010,北京", "0755,深圳", "021,上海"}));
    }

    void cancelledAddChangesNothing() {
        whenModal<TfrmEditFrom>([&](TfrmEditFrom& d) {
            d.CodeID->setText("021");
            d.Tagname->setText("上海");
            d.Cancle->click();
        });
        picker().setCurrentQuery("select * from _areanumber where CodeID='010'");
        picker().N1Click();
        QCOMPARE(f->count(), qint64(2));
        // A cancelled add leaves the narrowed query alone; only a stored row resets it.
        QCOMPARE(picker().currentQuery(), QStringLiteral("select * from _areanumber where CodeID='010'"));
    }

    void changeKeepsItsOwnCode() {
        select({"010"});
        whenModal<TfrmEditFrom>([&](TfrmEditFrom& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("修改"));
            QCOMPARE(d.CodeID->text(), QStringLiteral("010"));
            QCOMPARE(d.Tagname->text(), QStringLiteral("北京"));
            // The Tag carries the row's Uniqid, which makes OK change this row. The unchanged code
            // 010 then does not count as a duplicate of itself, and the row count stays at 2.
            QCOMPARE(d.Tag, f->idOf("010"));
            d.Tagname->setText("北京市");
            d.OK->click();
        });
        picker().N2Click();
        QCOMPARE(f->count(), qint64(2));
        QCOMPARE(f->folder.text("select Tagname from _AreaNumber where CodeID='010'"), QStringLiteral("北京市"));
        QVERIFY(listed().contains("010,北京市"));
    }

    void changeWithoutSelectionAsks() {
        picker().RzListView->clearSelection();
        picker().N2Click();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("请选择要修改的项.")});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Warning);
    }

    // The checks run in a fixed order and stop at the first failure: empty code, empty city,
    // format, duplicate. Rows with two errors pin the order down: "01a" with a blank city reports
    // the city, so the format is looked at only after both fields are filled.
    void validationInOrder_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("onCode");
        QTest::newRow("empty code before empty city") << ""
                                                      << ""
                                                      << "请输入区号." << true;
        QTest::newRow("blank code") << "  "
                                    << "北京"
                                    << "请输入区号." << true;
        QTest::newRow("empty city") << "01a"
                                    << " "
                                    << "请输入城市." << false;
        QTest::newRow("malformed") << "01a"
                                   << "北京"
                                   << "输入的区号格式不对." << true;
        QTest::newRow("sign") << "-10"
                              << "北京"
                              << "输入的区号格式不对." << true;
        // Blanks around a code are taken off, but one between the digits makes it malformed.
        QTest::newRow("inner blank") << "0 10"
                                     << "北京"
                                     << "输入的区号格式不对." << true;
        QTest::newRow("duplicate") << "010"
                                   << "北京"
                                   << "区号:\"010\" 已存在,请重新输入." << true;
    }
    void validationInOrder() {
        QFETCH(QString, code);
        QFETCH(QString, city);
        QFETCH(QString, message);
        QFETCH(bool, onCode);
        // The dialog is shown without exec, so OKClick can be called from here; it has to be
        // active for the focus to move to the field at fault.
        edit().show();
        QVERIFY(QTest::qWaitForWindowActive(&edit()));
        QVERIFY(!confirm(0, code, city));
        QCOMPARE(Prompt::Test::texts(), QStringList{message});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Warning);
        QCOMPARE(Prompt::Test::shown().first().title, QStringLiteral("提示"));
        QCOMPARE(Prompt::Test::shown().first().owner.data(), &edit());
        QTRY_COMPARE(edit().focusWidget(), onCode ? edit().CodeID : edit().Tagname);
        // A refused input leaves the dialog open with its texts, so the operator can correct them.
        QVERIFY(edit().isVisible());
        QCOMPARE(f->count(), qint64(2));
        edit().hide();
    }

    void numericCodesPass_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("digits") << "0571";
        // The format test accepts a number with one point between digits, not only plain digits.
        QTest::newRow("one inner point") << "0.5";
    }
    void numericCodesPass() {
        QFETCH(QString, code);
        QVERIFY(confirm(0, code, "某地"));
        QCOMPARE(f->count(), qint64(3));
    }

    // The same code is accepted when the Tag names the row that already holds it and refused when
    // it names another row. After the refusal the row of 深圳 still has 0755.
    void duplicateTestExcludesTheChangedRow() {
        QVERIFY(confirm(f->idOf("010"), "010", "北京"));
        QVERIFY(!confirm(f->idOf("0755"), "010", "深圳"));
        QCOMPARE(Prompt::Test::texts(), QStringList{"区号:\"010\" 已存在,请重新输入."});
        QCOMPARE(f->folder.text("select CodeID from _AreaNumber where Tagname='深圳'"), QStringLiteral("0755"));
    }

    void cityWithApostropheIsStoredIntact() {
        // The apostrophe must neither end the SQL text nor be stored doubled.
        QVERIFY(confirm(0, "0999", "圣'约翰"));
        QCOMPARE(f->folder.text("select Tagname from _AreaNumber where CodeID='0999'"), QStringLiteral("圣'约翰"));
    }

    void editFieldsAreLimited() {
        QCOMPARE(edit().CodeID->maxLength(), 12);
        QCOMPARE(edit().Tagname->maxLength(), 64);
        QCOMPARE(edit().size(), QSize(293, 164));
        QCOMPARE(edit().OK->text(), QStringLiteral("确认"));
        QCOMPARE(edit().Cancle->text(), QStringLiteral("取消"));
    }

    void enterMovesThroughTheDialog() {
        edit().show();
        QVERIFY(QTest::qWaitForWindowActive(&edit()));
        edit().CodeID->setFocus();
        QTRY_VERIFY(edit().CodeID->hasFocus());
        QTest::keyClick(edit().CodeID, Qt::Key_Return);
        QTRY_VERIFY(edit().Tagname->hasFocus());
        // Return in the code field must move on instead of pressing OK. Rejected is also the value
        // of a dialog that has not been closed, so this rules out acceptance and no more.
        QCOMPARE(edit().result(), int(QDialog::Rejected));
        edit().hide();
    }

    void deleteOneRowAsksByCode() {
        select({"0755"});
        // Set before the trigger, because the delete asks and acts within that one call.
        Prompt::Test::answer(Prompt::Yes);
        picker().N3->trigger();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("是否要删除: 0755")});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Question);
        QCOMPARE(Prompt::Test::shown().first().buttons, Prompt::Yes | Prompt::No);
        QCOMPARE(f->count(), qint64(1));
        QCOMPARE(listed(), QStringList{"010,北京"});
    }

    // One row is named by its code, several are given by their number. After No, the second
    // N3Click works on the same three rows without selecting them again, so declining also keeps
    // the selection.
    void deleteThreeRowsAsksByCount() {
        f->folder.exec("insert into _AreaNumber(CodeID,Tagname) values('021','上海')");
        f->folder.exec("insert into _AreaNumber(CodeID,Tagname) values('022','天津')");
        picker().RefreshData();
        select({"0755", "021", "022"});
        Prompt::Test::answer(Prompt::No);
        picker().N3Click();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("是否要删除选中的 3 个项?")});
        QCOMPARE(f->count(), qint64(4));
        Prompt::Test::answer(Prompt::Yes);
        picker().N3Click();
        QCOMPARE(f->count(), qint64(1));
        QCOMPARE(listed(), QStringList{"010,北京"});
    }

    void deleteWithoutSelection() {
        picker().RzListView->clearSelection();
        picker().N3Click();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("请选择要删除的项")});
        // This prompt has no owner window, unlike the one for picking without a selection, which
        // belongs to the picker.
        QVERIFY(Prompt::Test::shown().first().owner.isNull());
        QCOMPARE(f->count(), qint64(2));
    }

    void importSkipsHeaderAndBlankLines_data() {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("GBK") << false;
        QTest::newRow("UTF-8 without BOM") << true;
    }
    void importSkipsHeaderAndBlankLines() {
        QFETCH(bool, utf8);
        // Emptied first, so the count and the list afterwards come from the file alone.
        f->folder.exec("delete from _AreaNumber");
        Prompt::Test::answerText(csv("区号,名称\r\n0755,深圳\r\n\r\n021,上海\r\n", utf8));
        // This query matches nothing, so the imported rows are listed only because the import goes
        // back to AllRows.
        picker().setCurrentQuery("select * from _areanumber where 1=0");
        PreviewAnswer answer(PreviewAnswer::Ok);
        picker().N5->trigger();
        QCOMPARE(answer.title, QStringLiteral("导入区号"));
        QCOMPARE(answer.rows, (QStringList{"2|0755|深圳|导入", "4|021|上海|导入"}));
        const Prompt::Shown open = Prompt::Test::shown().at(0);
        QCOMPARE(open.kind, QStringLiteral("open"));
        QCOMPARE(open.title, QStringLiteral("导入格式(带标题):区号,名称"));
        // The first recorded prompt is the file choice, so mid(1) leaves the messages that came
        // after it.
        QCOMPARE(Prompt::Test::texts().mid(1), QStringList({"导入成功,请确认. 共 2 项"}));
        QCOMPARE(Prompt::Test::shown().at(1).icon, Prompt::Icon::Information);
        QCOMPARE(f->count(), qint64(2));
        QCOMPARE(listed(), QStringList({"0755,深圳", "021,上海"}));
        QCOMPARE(picker().currentQuery(), TfrmSelectFrom::AllRows);
    }

    // Values trimmed; rows without a code or a name left out; a column beyond the two is none of the import's.
    void importTrimsAndLeavesOutEmptyRows() {
        f->folder.exec("delete from _AreaNumber");
        Prompt::Test::answerText(csv("城市,区号,备注\n 杭'州 , 0571 ,省会\n上海,,\n,022,\n深圳,0755,,多余\n", true));
        PreviewAnswer answer(PreviewAnswer::Ok);
        picker().N5Click();
        QCOMPARE(answer.columns, QStringLiteral("列：区号：B列，名称：A列“城市”；不导入的列：C列“备注”"));
        QCOMPARE(answer.rows, (QStringList{"2|0571|杭'州|导入", "3||上海|不导入：没有区号", "4|022||不导入：没有名称",
                                           "5|0755|深圳|导入"}));
        // The number counts stored rows only: two of the four data lines.
        QCOMPARE(Prompt::Test::texts().last(), QStringLiteral("导入成功,请确认. 共 2 项"));
        QCOMPARE(listed(), QStringList({"0571,杭'州", "0755,深圳"}));
    }

    // A code the sheet keeps as a number has lost its 0: refused with its row, nothing stored. Typed as text, the
    // code is kept as it stands.
    void importRefusesCodesThatLostTheirZero_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "preview_areacodes.xlsx";
        QTest::newRow("ods") << "preview_areacodes.ods";
    }
    void importRefusesCodesThatLostTheirZero() {
        QFETCH(QString, file);
        Prompt::Test::answerText(QStringLiteral(TRELWICK_TEST_DATA "/sheets/") + file);
        PreviewAnswer answer(PreviewAnswer::Ok);
        picker().N5Click();
        QVERIFY(answer.seen);
        // One refused row blocks the whole file: the preview offers no OK, and the good row for
        // 0571 is marked as not imported too.
        QVERIFY(!answer.okOffered);
        QCOMPARE(answer.rows, (QStringList{"2|0571|杭州|不导入：文件中有不能导入的行",
                                           "3|10|北京|拒绝：区号“10”在表格中是数字，开头的 0 已丢失"}));
        QVERIFY(answer.summary.contains(QStringLiteral("请在表格程序中把区号一列设为文本格式")));
        // The single prompt is the file choice. The preview has already given the reason, so no
        // further message follows.
        QCOMPARE(Prompt::Test::texts().size(), 1);
        QCOMPARE(f->count(), qint64(2));
    }

    // A workbook keeps the leading zeros of a column typed as text.
    void importFromWorkbook() {
        f->folder.exec("delete from _AreaNumber");
        // Called directly, so neither a file choice nor a preview takes part and the outcome is
        // read from the Result.
        const AreaCodeImport::Result r =
            AreaCodeImport::importFile(QStringLiteral(TRELWICK_TEST_DATA "/sheets/areacodes_text.xlsx"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.count, 2);
        QCOMPARE(f->folder.scalar("select count(*) from _AreaNumber where CodeID in ('0571','010')"), qint64(2));
        const AreaCodeImport::Result lost =
            AreaCodeImport::importFile(QStringLiteral(TRELWICK_TEST_DATA "/sheets/preview_areacodes.xlsx"));
        QVERIFY(!lost.ok);
        QCOMPARE(lost.error, QStringLiteral("第 3 行：区号“10”在表格中是数字，开头的 0 已丢失"));
        // Still the two rows of the first import: the failed one added nothing and removed
        // nothing.
        QCOMPARE(f->count(), qint64(2));
    }

    void importOfAnUnreadableFile() {
        // Not a matter of the file's content: the reason is said as it is.
        Prompt::Test::answerText(f->folder.path() + "absent.csv");
        picker().N5Click();
        QCOMPARE(Prompt::Test::texts().last(),
                 "导入失败，没有导入任何区号。\n无法读取文件\"" + f->folder.path() + "absent.csv\"：文件不存在。");
        QCOMPARE(f->count(), qint64(2));
    }

    // Two ways out: no file chosen, or the preview declined. Neither brings a message, so the only
    // prompts recorded are the two file choices.
    void importCancelledOrDeclined() {
        Prompt::Test::cancel();
        picker().N5Click();
        QCOMPARE(Prompt::Test::shown().size(), qsizetype(1));
        Prompt::Test::answerText(csv("h\n021,上海\n"));
        PreviewAnswer answer(PreviewAnswer::Cancel);
        picker().N5Click();
        QVERIFY(answer.seen);
        QCOMPARE(Prompt::Test::shown().size(), qsizetype(2));
        QCOMPARE(f->count(), qint64(2));
    }

    // A long import shows the dialog with 取消; cancelled half-way, it stores nothing, not even the rows before.
    void importCancelledHalfWayStoresNothing() {
        QString text = "区号,名称\n";
        // Pads the number to two digits in both places, so i = 7 gives "0907,城07" and the 40 codes
        // run from 0900 to 0939, all different.
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("09%1,城%1\n").arg(i, 2, 10, QLatin1Char('0'));
        Prompt::Test::answerText(csv(text));
        PreviewAnswer answer(PreviewAnswer::Ok);
        qint64 held = -1;
        LongTaskCancel cancel([&](QProgressDialog& dialog) {
            // Returning false lets the import go on; from a progress of 20 the count is taken and
            // true cancels it.
            if (dialog.value() < 20) return false;
            held = f->count();
            return true;
        });
        picker().N5Click();
        QCOMPARE(cancel.label, QStringLiteral("正在导入区号..."));
        // The 2 rows of the fixture plus at least 19 imported ones were in the table when the
        // import was cancelled. Only this gives the final count of 2 its meaning: rows already
        // inserted were taken back.
        QVERIFY2(held >= 2 + 19, qPrintable(QString::number(held)));
        QCOMPARE(Prompt::Test::texts().last(), QStringLiteral("导入已取消，没有导入任何区号。"));
        QCOMPARE(f->count(), qint64(2));
        QCOMPARE(listed().size(), 2);
    }

    void importInsertFailureStoresNothing() {
        // The trigger lets 021 in and refuses 022, so the failure comes after a successful insert
        // and the import has something to undo.
        f->folder.exec("create trigger refuse_022 before insert on _AreaNumber when new.CodeID='022' "
                       "begin select raise(abort, 'refused 022'); end");
        Prompt::Test::answerText(csv("h\n021,上海\n022,天津\n023,重庆\n"));
        PreviewAnswer answer(PreviewAnswer::Ok);
        picker().N5Click();
        QCOMPARE(Prompt::Test::texts().last(),
                 QStringLiteral("导入失败请检查csv文件内容是否正确.\n其中 0 项已被导入.ERROR:第 3 行：refused 022"));
        QCOMPARE(f->count(), qint64(2));
    }
};

QTEST_MAIN(TestAreaPicker)
#include "test_areapicker.moc"

/*
 * Runs the group import both through the administration window's ImportClick and directly through
 * GroupImport::run, and compares the prompts shown, the preview and the rows left in _Group.
 * Answers are prepared first: the path is queued with Prompt::Test and a PreviewAnswer is
 * constructed before the click, because the dialogs are answered while ImportClick is still
 * running. Afterwards the recorded prompts are read by position and stored() reads the table back.
 * Each test, and each data row of a test, gets its own folder and window, so counts start from an
 * empty table.
 */
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "datastore/Query.h"
#include "groups/GroupImport.h"
#include "groups/TfrmGroupAdmin.h"
#include "support/LongTaskCancel.h"
#include "support/PreviewAnswer.h"
#include "support/TestFolder.h"

#include <QComboBox>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {
// The folder is joined at compile time, so a name may also climb out of groups/, as the
// "../sheets/" rows below do.
QString fixture(const QString& name) { return QStringLiteral(TRELWICK_TEST_DATA "/groups/") + name; }
const QString title = QStringLiteral("导入格式(带标题):组名,车次,日期,乘车站编号,到达站编号");
QString success(int n) { return QStringLiteral("导入成功,请确认. 共 %1 项").arg(n); }
// Ends at "ERROR:" on purpose: callers append the reason, or use the text as a prefix when only
// part of the reason is fixed.
QString failure(int n) {
    return QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 %1 项已被导入.ERROR:").arg(n);
}
} // namespace

// The group import of the administration window.
class TestGroupImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    // Declared after folder, so that it also goes first if the members are destroyed without
    // cleanup().
    std::unique_ptr<TfrmGroupAdmin> admin;

    // The path has to be queued before the click, since ImportClick asks for it within the call.
    void importFile(const QString& path) {
        Prompt::Test::answerText(path);
        admin->ImportClick();
    }
    // In the order stored; the server may skip numbers that an undone transaction took.
    QStringList stored() {
        // One string for each group, its fields joined by "|". The date column holds a number, so
        // 0305 reads back as 305.
        QStringList out;
        Query q;
        q.add(QStringLiteral("select GroupName||'|'||TrainNumber||'|'||nDate||'|'||nFromStation||'|'||nToStation "
                             "from _Group order by Uniqid"));
        for (q.open(); !q.eof(); q.next())
            out.append(q.fieldAsString(0));
        return out;
    }

private slots:
    void init() {
        folder = std::make_unique<TestFolder>();
        admin = std::make_unique<TfrmGroupAdmin>();
    }
    // Releases in the reverse order of init(): the window goes while its folder still exists.
    void cleanup() {
        VERIFY_PROMPTS_USED();
        admin.reset();
        folder.reset();
    }

    // What the preview offers and what 确定 stores: all the rows or none.
    void outcome_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message"); // the outcome; empty when the preview offers nothing to store
        // In the format and order of stored(), so dates stand without a leading zero.
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("GBK, a date that is none: nothing stored") << "gbk_bad_date.csv" << QString() << QStringList{};
        QTest::newRow("GBK, LF, blank line")
            << "gbk_good.csv" << success(2) << QStringList{"北京一组|K101|305|3|7", "北京一组|K102|306|4|8"};
        QTest::newRow("UTF-8 with BOM, CR")
            << "utf8_bom_cr.csv" << success(2) << QStringList{"南京组|K5|708|6|9", "杭州组|K6|809|7|10"};
        QTest::newRow("UTF-8 without BOM")
            << "utf8_nobom.csv" << success(2) << QStringList{"西安组|Z19|1001|2|5", "成都组|K8|1102|3|6"};
        // The expected message is only the beginning of the text. outcome() also demands that
        // something follows the line number.
        QTest::newRow("neither UTF-8 nor GBK: nothing stored, the line named")
            << "not_text.csv" << failure(0) + QStringLiteral("第 3 行") << QStringList{};
        // A column past the header's is no column of the import.
        QTest::newRow("trailing comma") << "trailing_comma.csv" << success(2)
                                        << QStringList{"甲组|K1|101|1|2", "乙组|K2|202|3|4"};
        QTest::newRow("four fields: no arrival station") << "four_fields.csv" << QString() << QStringList{};
        QTest::newRow("header only") << "header_only.csv" << QString() << QStringList{};
        QTest::newRow("empty file") << "empty.csv" << QString() << QStringList{};
        // Workbooks: the date column as the cell shows it ("0305" as text, or 305 under the format "0000"), and real
        // date cells (2027-03-05, 11月30日) as their month and day; names trimmed.
        for (const char* ext : {"xlsx", "xls", "ods"}) {
            // The extension is part of the row name, which keeps the three rows of each workbook
            // apart in the test report.
            QTest::addRow("office workbook, %s", ext)
                << QStringLiteral("../sheets/groups_text.") + ext << success(2)
                << QStringList{"春游一团|G101|305|1|2", "秋游二团|K7|1130|3|4"};
            QTest::addRow("date cells, %s", ext)
                << QStringLiteral("../sheets/preview_groups.") + ext << success(3)
                << QStringList{"春游一团|G101|305|1|2", "秋游二团|K7|1130|3|4", "冬游三团|D5|1201|5|6"};
        }
        QTest::newRow("openpyxl workbook, formatted date")
            << "../sheets/py_groups_shown.xlsx" << success(1) << QStringList{"春游一团|G101|305|1|2"};
    }
    void outcome() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        // Must be in place before importFile(), or nothing would answer the preview that opens
        // inside it.
        PreviewAnswer answer(PreviewAnswer::Ok);
        importFile(fixture(file));
        // Entry 0 is the file dialog. The preview is not recorded among the prompts, so the
        // outcome message, if there is one, is entry 1.
        const Prompt::Shown& open = Prompt::Test::shown().at(0);
        QCOMPARE(open.kind, QStringLiteral("open"));
        QCOMPARE(open.title, title);
        QCOMPARE(open.text, QStringLiteral("*.csv(csv格式) (*.csv *.txt);;表格文件 (*.xlsx *.xls *.ods)"));
        // Checked before at(1) is read: QCOMPARE leaves the function on a mismatch, so a missing
        // message cannot lead to an index out of range.
        QCOMPARE(Prompt::Test::shown().size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty()) {
            const Prompt::Shown& told = Prompt::Test::shown().at(1);
            QCOMPARE(told.title, QStringLiteral("提示"));
            // Only the failure texts contain "ERROR:". They are compared as a prefix with a longer
            // remainder, the success texts as a whole.
            if (message.contains(QStringLiteral("ERROR:"))) {
                QVERIFY2(told.text.startsWith(message) && told.text.size() > message.size(), qPrintable(told.text));
                QCOMPARE(told.icon, Prompt::Icon::Warning);
            } else {
                QVERIFY(answer.seen);
                QCOMPARE(told.text, message);
                QCOMPARE(told.icon, Prompt::Icon::Information);
            }
        } else {
            QVERIFY(answer.seen);
            // The preview did open, but without a usable 确定, which is why no second prompt
            // follows.
            QVERIFY(!answer.okOffered);
        }
        QCOMPARE(stored(), rows);
        // The table was empty before, so the window's list must have exactly one item for each
        // stored row.
        QCOMPARE(admin->RzListView->topLevelItemCount(), rows.size());
        // isHidden() rather than !isVisible(): the window is never shown in this test, so nothing
        // in it would count as visible anyway.
        QVERIFY(admin->ProcessPanel->isHidden());
    }

    // A date is checked as a month and day; a refused row is named with its reason, and nothing is stored.
    void refusedRowsNamed() {
        bool switched = false;
        // The first call selects the second sheet and returns false to be asked again; later calls
        // return true, so the sheet is switched once and the answer describes the new one.
        PreviewAnswer answer(PreviewAnswer::Ok, [&switched](Sheets::ImportPreview& p) {
            if (switched) return true;
            p.findChild<QComboBox*>(QStringLiteral("_Sheet"))->setCurrentIndex(1);
            switched = true;
            return false;
        });
        importFile(fixture(QStringLiteral("../sheets/preview_groups.xlsx")));
        QCOMPARE(answer.sheet, QStringLiteral("待改"));
        QVERIFY(!answer.okOffered);
        // File row, the five fields, then the verdict. 1332 fails as month 13, day 32; in the next
        // row 0601 is a real day, so the station "七" is what gets refused.
        QCOMPARE(answer.rows, (QStringList{"2|夏游四团|T8|1332|7|8|拒绝：日期“1332”不对，应为月日四位数字，例如 0305",
                                           "3|夏游五团|T9|0601|七|8|拒绝：乘车站编号“七”不是数字"}));
        QVERIFY2(answer.summary.contains(QStringLiteral("以下各行不能导入，文件未导入：第 2 行：日期“1332”不对")),
                 qPrintable(answer.summary));
        QCOMPARE(stored(), QStringList{});
    }

    void engineTextFollowsTheFailure() {
        // The trigger relies on raise(abort, ...), which is SQLite's syntax.
        FILE_ENGINE_ONLY();
        folder->exec(QStringLiteral("create trigger refuse before insert on _Group when new.GroupName='杭州组' "
                                    "begin select raise(abort, '拒绝杭州组'); end"));
        PreviewAnswer answer(PreviewAnswer::Ok);
        importFile(fixture(QStringLiteral("utf8_bom_cr.csv")));
        // Named by the file's own line (the header is line 1); the group before it is not kept either.
        QCOMPARE(Prompt::Test::texts().constLast(), failure(0) + QStringLiteral("第 3 行：拒绝杭州组"));
        QCOMPARE(stored(), QStringList{});
    }

    void progressPerRow() {
        QStringList seen;
        // Called without the window, so the result and the progress texts can be checked with no
        // prompt involved.
        const GroupImport::Result r =
            GroupImport::run(fixture(QStringLiteral("gbk_good.csv")), [&](const QString& text) { seen.append(text); });
        QCOMPARE(r.stored, 2);
        QVERIFY(!r.failed);
        QCOMPARE(seen, (QStringList{"正在从文件导入...(1/2)", "正在从文件导入...(2/2)"}));
        // An empty callback is allowed: progress is optional.
        const GroupImport::Result bad = GroupImport::run(fixture(QStringLiteral("gbk_bad_date.csv")), {});
        QVERIFY(bad.failed);
        QCOMPARE(bad.error, QStringLiteral("第 6 行：日期“abc”不对，应为月日四位数字，例如 0305"));
        // The two rows of the first run remain; the failed run neither added to them nor removed
        // them.
        QCOMPARE(stored().size(), 2);
    }

    void unreadableFile() {
        // Not a matter of the file's content: the reason is said as it is.
        const QString path = folder->path() + QStringLiteral("missing.csv");
        // No PreviewAnswer is set up here, because a file that cannot be read ends the import
        // before the preview.
        importFile(path);
        QCOMPARE(Prompt::Test::texts().constLast(),
                 QStringLiteral("导入失败，没有导入任何分组。\r\n无法读取文件\"%1\"：文件不存在。").arg(path));
        QCOMPARE(stored(), QStringList{});
    }

    // A long import shows the dialog with 取消; cancelled half-way, it stores nothing, not even the lines before.
    void cancelHalfWayStoresNothing() {
        const QString path = folder->path() + QStringLiteral("many.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("组名,车次,日期,乘车站编号,到达站编号\n");
        // Forty valid lines with distinct names, 组0 to 组39, so that nothing but the cancel can
        // stop the import.
        for (int i = 0; i < 40; ++i)
            file.write(QStringLiteral("组%1,K1,0101,1,2\n").arg(i).toUtf8());
        // Closed before the import so that the buffered lines are on disk when it reads the file.
        file.close();
        admin->show();
        // Stays -1 if the dialog never reaches 20, which then fails the check on held below.
        qint64 held = -1;
        PreviewAnswer answer(PreviewAnswer::Ok);
        LongTaskCancel cancel([&](QProgressDialog& dialog) {
            // False lets the import go on, true cancels it. At value 20 the twentieth row may not
            // be inserted yet, hence the bound of 19 below.
            if (dialog.value() < 20) return false;
            held = folder->scalar(QStringLiteral("select count(*) from _Group"));
            return true;
        });
        importFile(path);
        QCOMPARE(cancel.label, QStringLiteral("正在导入分组..."));
        QVERIFY2(held >= 19, qPrintable(QString::number(held))); // the lines before were in the store until the cancel
        QCOMPARE(Prompt::Test::texts().constLast(), QStringLiteral("导入已取消，没有导入任何分组。"));
        QCOMPARE(stored(), QStringList{});
        QCOMPARE(admin->RzListView->topLevelItemCount(), 0);
        QVERIFY(admin->ProcessPanel->isHidden());
    }

    // The open dialog cancelled, or the preview: nothing stored, nothing said.
    void cancelledOrRefused() {
        Prompt::Test::cancel();
        // Clicked directly, since importFile() would queue a path as well.
        admin->ImportClick();
        QCOMPARE(Prompt::Test::shown().size(), 1);
        PreviewAnswer answer(PreviewAnswer::Cancel);
        importFile(fixture(QStringLiteral("gbk_good.csv")));
        QVERIFY(answer.seen);
        QVERIFY(answer.okOffered);
        // The prompts add up within a test: one file dialog from each of the two imports and no
        // message from either.
        QCOMPARE(Prompt::Test::shown().size(), 2);
        QCOMPARE(folder->scalar(QStringLiteral("select count(*) from _Group")), 0);
    }

    void nameWithoutExtensionMeansTheCsvFile() {
        QFile::copy(fixture(QStringLiteral("gbk_good.csv")), folder->path() + QStringLiteral("groups.csv"));
        PreviewAnswer answer(PreviewAnswer::Ok);
        importFile(folder->path() + QStringLiteral("groups"));
        QCOMPARE(Prompt::Test::texts().constLast(), success(2));
    }

    void unsafeNameStoredAndTold() {
        PreviewAnswer answer(PreviewAnswer::Ok);
        importFile(fixture(QStringLiteral("unsafe_name.csv")));
        // mid(1) skips the file dialog. The success message comes first, then the warning about
        // the name, which does not stop the import.
        QCOMPARE(Prompt::Test::texts().mid(1),
                 (QStringList{success(2), RecordingPaths::unsafeGroupMessage(QStringLiteral("../逃逸组"))}));
        QCOMPARE(Prompt::Test::shown().constLast().icon, Prompt::Icon::Warning);
        QCOMPARE(stored().constFirst(), QStringLiteral("../逃逸组|K1|101|1|2"));
    }

    void importedAfterExistingGroups() {
        folder->exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate) values('北京一组','K0',101)"));
        PreviewAnswer answer(PreviewAnswer::Ok);
        importFile(fixture(QStringLiteral("gbk_good.csv")));
        // Group names are not checked for duplicates: three groups of that name, the imported ones newest.
        QCOMPARE(folder->scalar(QStringLiteral("select count(*) from _Group where GroupName='北京一组'")), 3);
        // The list runs newest first: K102, K101, then the older K0 at index 2. Column 1 is the
        // train number.
        QCOMPARE(admin->RzListView->topLevelItem(0)->text(1), QStringLiteral("K102"));
        QCOMPARE(admin->RzListView->topLevelItem(2)->text(1), QStringLiteral("K0"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestGroupImport)
#include "tst_GroupImport.moc"

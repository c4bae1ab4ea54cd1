#include "PassengerFixture.h"

#include "common/LongTask.h"
#include "common/Prompt.h"
#include "datastore/Query.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerImportRules.h"
#include "sheets/SheetSource.h"
#include "support/CardIds.h"
#include "support/LongTaskCancel.h"
#include "support/PreviewAnswer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <sys/stat.h>

namespace {

QString sheet(const QString& name) {
    return QStringLiteral(TRELWICK_TEST_DATA "/sheets/") + name;
}
QString data(const char* name) {
    return QStringLiteral(TRELWICK_TEST_DATA "/passengers/") + QString::fromLatin1(name);
}

const QString success = QStringLiteral("导入成功,请确认. 共 %1 项");

} // namespace

// "导入乘客资料": the preview shows what will be stored, 确定 stores exactly that, 取消 nothing.
class TestPassengerImport : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after each test function, and once per row for data-driven ones, so the
    // check on queued prompts is tied to the row that queued them.
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void officeFiles_data();
    void officeFiles();
    void choices();
    void alreadyInGroup();
    void otherSheet();
    void firstRowsBeforeTheEnd();
    void cancelStoresNothing();
    void cancelWhileStoringStoresNothing();
    void unreadableLineStoresNothing();
    void failingInsertStoresNothing_data();
    void failingInsertStoresNothing();
    void unreadableFile_data();
    void unreadableFile();
    void databaseCutMidImport();
    void noGroup_data();
    void noGroup();
    void openCancelled();
    void filterHidesImported();
    void withoutPreview();

private:
    // The whole command on a file: the open dialog answered, the preview answered as press says.
    static void runImport(PassengerFixture& f, const QString& path) {
        Prompt::Test::answerText(path);
        f.panel->importer().ImportDetailClick();
    }
    static QStringList stored(PassengerFixture&) {
        QStringList out;
        Query q;
        q.add(QStringLiteral("select Seq||':'||CustomerName||':'||CardID||':'||coalesce(Remark,'') from _Customer "
                             "order by Uniqid"));
        for (q.open(); !q.eof(); q.next())
            out.append(q.fieldAsString(0));
        return out;
    }
    // A file of a header and count passengers with good ID numbers.
    static QString manyLines(PassengerFixture& f, int count) {
        const QString path = f.folder.path() + QStringLiteral("many.csv");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("序号,姓名,身份证号\n");
        for (int i = 0; i < count; ++i)
            file.write(QByteArray::number(i) + ",n" + QByteArray::number(i) + "," + validCardId(i).toLatin1() + "\n");
        return path;
    }
};

// Files as the office suite writes them (tools/make-sheet-fixtures): what the preview shows, and what 确定 stores.
void TestPassengerImport::officeFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QStringList>("summary");
    QTest::addColumn<QStringList>("stored"); // Seq:CustomerName:CardID:Remark in file order
    const QStringList title{"张伟", "李娜", "赵磊"};
    const QString titleHeader = QStringLiteral("标题行：第 3 行（其上的第 1、2 行是标题文字，已跳过）");
    const QString titleColumns =
        QStringLiteral("列：序号：C列，姓名：A列，身份证号：B列“证件号码”；不导入的列：D列“备注”");
    const QStringList titleSummary{"将导入 3 行。", "缺少内容，不导入 2 行：第 6、7 行。",
                                   "身份证号重复（文件中已有或本组已有），不导入 1 行：第 8 行。",
                                   "身份证号未通过校验，不导入 3 行：第 9、10、11 行。"};
    const QStringList titleStored{
        "1:张伟:110105199001010029:", "2:李娜:11010519900303004X:", "9:赵磊:110105198512120030:"};
    // A title above the header, columns in another order, a note column, blanks (also full-width), rows without a
    // name or an ID, an ID twice, IDs with a wrong check character, 17 digits, no such day of birth.
    for (const char* ext : {"xlsx", "ods", "csv"})
        QTest::addRow("title row, reordered, blanks, duplicates, bad IDs: %s", ext)
            << QStringLiteral("preview_title.") + ext << titleHeader << titleColumns << titleSummary << titleStored;
    // The hidden sheet is passed over, the empty one too: the first sheet with passengers is the one read.
    for (const char* ext : {"xlsx", "ods", "xls"})
        QTest::addRow("hidden, empty and second sheets: %s", ext)
            << QStringLiteral("preview_sheets.") + ext << "标题行：第 1 行"
            << "列：序号：A列，姓名：B列，身份证号：C列“身份证号码”" << QStringList{"将导入 2 行。"}
            << QStringList{"1:张三:110105199001010029:", "2:李四:11010519900303004X:"};
    QTest::newRow("no header row") << "preview_noheader.xlsx"
                                   << "没有找到标题行：按列的位置读取，每一行都是资料。"
                                   << "列：序号：A列，姓名：B列，身份证号：C列" << QStringList{"将导入 2 行。"}
                                   << QStringList{"1:张三:110105199001010029:", "2:李四:11010519900303004X:"};
    for (const char* ext : {"xls", "xlsx"})
        QTest::addRow("formulas: %s", ext) << QStringLiteral("preview_formulas.") + ext << "标题行：第 1 行"
                                           << "列：序号：A列，姓名：B列，身份证号：C列" << QStringList{"将导入 2 行。"}
                                           << QStringList{"1:张三:110105199001010029:", "2:李四:11010519900303004X:"};
    // An 18-digit ID kept as a number has lost digits: the file is refused, the rows named, nothing stored.
    QTest::newRow("IDs kept as numbers")
        << "id_number.xlsx"
        << "标题行：第 1 行"
        << "列：序号：A列，姓名：B列，身份证号：C列"
        << QStringList{"以下各行不能导入，文件未导入：第 2 行：身份证号在表格中是数字，末几位已经或可能丢失；第 3 "
                       "行：身份证号在表格中是数字，末几位已经或可能丢失。请在表格程序中把身份证号一列设为文本格式，"
                       "重新输入这些身份证号后再导入。"}
        << QStringList{};
}

void TestPassengerImport::officeFiles() {
    QFETCH(QString, file);
    QFETCH(QString, header);
    QFETCH(QString, columns);
    QFETCH(QStringList, summary);
    QFETCH(QStringList, stored);
    PassengerFixture f;
    f.window->show();
    PreviewAnswer answer(PreviewAnswer::Ok);
    runImport(f, sheet(file));
    QVERIFY(answer.seen);
    QCOMPARE(answer.title, QStringLiteral("导入乘客资料"));
    QCOMPARE(answer.header, header);
    QCOMPARE(answer.columns, columns);
    const QStringList lines = answer.summary.split(QLatin1Char('\n'));
    for (const QString& line : summary)
        QVERIFY2(lines.contains(line), qPrintable(answer.summary));
    QCOMPARE(answer.okOffered, !stored.isEmpty());
    const QStringList said = Prompt::Test::texts();
    QCOMPARE(said.size(), 1 + (stored.isEmpty() ? 0 : 1)); // the open dialog, then the outcome
    if (!stored.isEmpty()) QCOMPARE(said.last(), success.arg(stored.size()));
    QCOMPARE(TestPassengerImport::stored(f), stored);
    // What the table showed as imported is what was stored.
    QStringList shownTaken;
    for (const QString& row : std::as_const(answer.rows)) {
        const QStringList cells = row.split(QLatin1Char('|'));
        if (cells.last() == QStringLiteral("导入")) shownTaken.append(cells.mid(1, 3).join(QLatin1Char(':')) + ':');
    }
    QCOMPARE(shownTaken, stored);
    QCOMPARE(f.panel->model().count(), stored.size());
}

// Duplicates and IDs that fail their check are stored too when the operator ticks them; the failing ones carry why.
void TestPassengerImport::choices() {
    PassengerFixture f;
    PreviewAnswer answer(PreviewAnswer::Ok, [](Sheets::ImportPreview& p) {
        p.findChild<QCheckBox*>(QStringLiteral("_TakeDuplicates"))->setChecked(true);
        p.findChild<QCheckBox*>(QStringLiteral("_TakeUnchecked"))->setChecked(true);
        return true;
    });
    runImport(f, sheet(QStringLiteral("preview_title.xlsx")));
    QVERIFY(answer.summary.contains(QStringLiteral("将导入 7 行。")));
    QVERIFY(answer.summary.contains(QStringLiteral("身份证号重复（文件中已有或本组已有），仍导入 1 行：第 8 行。")));
    QVERIFY(answer.summary.contains(QStringLiteral("身份证号未通过校验，导入并在备注中注明 3 行：第 9、10、11 行。")));
    QCOMPARE(Prompt::Test::texts().last(), success.arg(7));
    QCOMPARE(
        stored(f),
        (QStringList{"1:张伟:110105199001010029:", "2:李娜:11010519900303004X:", "5:张伟:110105199001010029:",
                     "6:刘洋:110105199001010022:身份证号校验位不正确（末位应为9）",
                     "7:陈静:11010519900101002:身份证号应为18位，此号码为17位",
                     "8:杨帆:110105199002300028:身份证号中的出生日期不对（19900230）", "9:赵磊:110105198512120030:"}));
}

// A passenger already in the group is a duplicate: importing the same file twice stores nobody twice.
void TestPassengerImport::alreadyInGroup() {
    PassengerFixture f;
    {
        PreviewAnswer first(PreviewAnswer::Ok);
        runImport(f, sheet(QStringLiteral("preview_sheets.xlsx")));
    }
    PreviewAnswer again(PreviewAnswer::Ok);
    runImport(f, sheet(QStringLiteral("preview_sheets.xlsx")));
    QVERIFY(again.seen);
    QVERIFY(!again.okOffered); // nothing left to import
    QCOMPARE(again.rows, (QStringList{"2|1|张三|110105199001010029|不导入（重复）：本组已有此身份证号",
                                      "3|2|李四|11010519900303004X|不导入（重复）：本组已有此身份证号"}));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 2);
}

// The operator picks another visible sheet; the hidden one is never offered.
void TestPassengerImport::otherSheet() {
    PassengerFixture f;
    bool switched = false;
    PreviewAnswer answer(PreviewAnswer::Ok, [&switched](Sheets::ImportPreview& p) {
        if (switched) return true;
        p.findChild<QComboBox*>(QStringLiteral("_Sheet"))->setCurrentIndex(2);
        switched = true;
        return false; // wait for the other sheet to be read
    });
    runImport(f, sheet(QStringLiteral("preview_sheets.xlsx")));
    QCOMPARE(answer.sheets, (QStringList{"空白", "一车", "二车"}));
    QCOMPARE(answer.sheetNote, QStringLiteral("文件中有 3 个工作表，每次导入其中一个。\n隐藏的工作表不导入：“旧名单”。"));
    QCOMPARE(answer.sheet, QStringLiteral("二车"));
    QCOMPARE(stored(f), QStringList{"1:王五:110105198512120030:"});
}

// A long file: its first rows, the progress and 取消 are there while the rest is still being read.
void TestPassengerImport::firstRowsBeforeTheEnd() {
    PassengerFixture f;
    const QString path = manyLines(f, 300000);
    QString error;
    const auto source = Sheets::open(path, &error);
    QVERIFY2(source, qPrintable(error));
    PassengerImportRules rules;
    Sheets::ImportPreview preview(f.window.get(), QStringLiteral("导入乘客资料"), QStringLiteral("many.csv"), *source,
                                  rules);
    preview.show();
    QTRY_VERIFY(!preview.reading().rows().isEmpty());
    const auto* table = preview.findChild<QTableView*>(QStringLiteral("_Rows"));
    QVERIFY(!preview.finished());
    QVERIFY(table->model()->rowCount() > 0);
    QCOMPARE(table->model()->index(0, 2).data().toString(), QStringLiteral("n0"));
    QVERIFY(preview.findChild<QProgressBar*>(QStringLiteral("_Progress"))->value() < 1000);
    QVERIFY(!preview.findChild<QPushButton*>(QStringLiteral("_OK"))->isEnabled());
    QVERIFY(preview.findChild<QLabel*>(QStringLiteral("_Summary"))->text().startsWith(QStringLiteral("正在读取")));
    preview.findChild<QPushButton*>(QStringLiteral("_Cancel"))->click();
    QVERIFY(!preview.isVisible());
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
}

// 取消 in the preview stores nothing, whatever the file holds.
void TestPassengerImport::cancelStoresNothing() {
    PassengerFixture f;
    PreviewAnswer answer(PreviewAnswer::Cancel);
    runImport(f, sheet(QStringLiteral("preview_title.csv")));
    QVERIFY(answer.seen);
    QVERIFY(answer.okOffered);
    QCOMPARE(Prompt::Test::texts().size(), 1); // the open dialog only
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
}

// A long store shows a dialog with 取消; cancelled, it stores nothing at all, not even the rows before.
void TestPassengerImport::cancelWhileStoringStoresNothing() {
    PassengerFixture f;
    f.addPassenger("0", "旧", "0");
    f.load();
    f.window->show();
    const QString path = manyLines(f, 3000);
    PreviewAnswer answer(PreviewAnswer::Ok);
    // One progress at a time: the window's own panel gives way to the dialog.
    bool panelUnder = false;
    LongTaskCancel cancel([&](QProgressDialog& dialog) {
        panelUnder = panelUnder || f.panel->progress().isVisible();
        return dialog.value() >= 100;
    });
    runImport(f, path);
    QVERIFY(answer.seen);
    QCOMPARE(cancel.label, QStringLiteral("正在导入乘客资料..."));
    QVERIFY(!panelUnder);
    QCOMPARE(Prompt::Test::shown().last().text, QStringLiteral("导入已取消，没有导入任何乘客。"));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 1);
    QCOMPARE(f.panel->model().count(), 1);
}

// A line the reader refuses (over 64 KB) after good ones: nothing of the file is stored, the line named.
void TestPassengerImport::unreadableLineStoresNothing() {
    PassengerFixture f;
    const QString path = f.folder.path() + QStringLiteral("long.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("序号,姓名,身份证号\r\n1,张三," + validCardId(1).toLatin1() + "\r\n2,李四," + validCardId(2).toLatin1() +
               "\r\n3,王五," + QByteArray(100000, '9') + "\r\n");
    file.close();
    runImport(f, path);
    // Refused as the file is opened, before any preview.
    QCOMPARE(Prompt::Test::texts().last(),
             QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:第 4 行超过 64 KB，太长，文件未导入。"));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
}

// A row the database refuses ends the import with nothing stored, named by its row in the file: in a small file,
// and in a long one whose rows the database takes a hundred at a time.
void TestPassengerImport::failingInsertStoresNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("row");
    QTest::newRow("a few rows") << QStringLiteral("preview_title.xlsx") << QStringLiteral("李娜") << 5;
    QTest::newRow("in the second hundred") << QString() << QStringLiteral("n150") << 152;
}

void TestPassengerImport::failingInsertStoresNothing() {
    FILE_ENGINE_ONLY();
    QFETCH(QString, file);
    QFETCH(QString, refused);
    QFETCH(int, row);
    PassengerFixture f;
    f.folder.exec(QStringLiteral("create trigger refuse before insert on _Customer when new.CustomerName='%1' "
                                 "begin select raise(abort, '拒绝%1'); end")
                      .arg(refused));
    PreviewAnswer answer(PreviewAnswer::Ok);
    runImport(f, file.isEmpty() ? manyLines(f, 250) : sheet(file));
    QCOMPARE(Prompt::Test::shown().last().text,
             QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:第 %1 行：拒绝%2").arg(row).arg(refused));
    QCOMPARE(Prompt::Test::shown().last().icon, Prompt::Icon::Warning);
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
    QVERIFY(!f.progress->isVisible());
}

// A file that cannot be read shows no preview: the reason is said, and nothing is stored.
void TestPassengerImport::unreadableFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    const QString unreadable = QStringLiteral("导入失败，没有导入任何乘客。\r\n");
    QTest::newRow("missing") << "missing.csv" << unreadable + "无法读取文件\"%1\"：文件不存在。";
    QTest::newRow("named pipe") << "fifo.csv" << unreadable + "\"%1\"是管道，不是普通文件，不能导入。";
}

void TestPassengerImport::unreadableFile() {
    QFETCH(QString, name);
    QFETCH(QString, said);
    PassengerFixture f;
    const QString path = f.folder.path() + name;
    QVERIFY(::mkfifo(QFile::encodeName(f.folder.path() + QStringLiteral("fifo.csv")).constData(), 0600) == 0);
    runImport(f, path);
    QCOMPARE(Prompt::Test::shown().last().text, said.arg(path));
    QCOMPARE(Prompt::Test::shown().last().icon, Prompt::Icon::Warning);
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
}

// The database file cut short in the middle of storing: said as it is (not as a fault of the file), nothing of the
// import is kept and nothing more is written to the database file.
void TestPassengerImport::databaseCutMidImport() {
    FILE_ENGINE_ONLY(); // the local file itself is cut
    PassengerFixture f;
    f.load();
    f.window->show();
    const QString path = manyLines(f, 40);
    const QString db = f.folder.databasePath();
    const auto bytes = [&db] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    QByteArray cut;
    LongTaskCancel never([&](QProgressDialog& dialog) {
        if (dialog.value() >= 20 && cut.isEmpty()) {
            QFile::resize(db, QFileInfo(db).size() / 2);
            cut = bytes();
        }
        return false;
    });
    PreviewAnswer answer(PreviewAnswer::Ok);
    runImport(f, path);
    QVERIFY(!cut.isEmpty());
    const QStringList said = Prompt::Test::texts();
    const auto told = std::find_if(said.begin(), said.end(), [](const QString& t) { return t.startsWith("导入"); });
    QVERIFY(told != said.end());
    QVERIFY2(told->startsWith(QStringLiteral("导入失败，没有导入任何乘客。\r\n数据库文件\"%1\"已被截断").arg(db)),
             qPrintable(*told));
    QCOMPARE(bytes(), cut);
}

void TestPassengerImport::noGroup_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("opened");
    QTest::newRow("open the administration") << int(Prompt::Yes) << 1;
    QTest::newRow("not now") << int(Prompt::No) << 0;
}

// Without a group the operator learns where groups are made and may go there at once; no file is asked for.
void TestPassengerImport::noGroup() {
    QFETCH(int, answer);
    QFETCH(int, opened);
    PassengerFixture f;
    f.group.id.clear();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Focus is put elsewhere first, so that finding it on the selector at the end is the command's
    // doing, whichever answer was given.
    f.panel->Keyword->setFocus();
    Prompt::Test::answer(answer);
    f.panel->importer().ImportDetailClick();
    QCOMPARE(Prompt::Test::shown().size(), 1);
    QVERIFY(Prompt::Test::shown().at(0).text.contains(QStringLiteral("分组管理")));
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Question);
    QCOMPARE(f.group.adminOpened, opened);
    QCOMPARE(QApplication::focusWidget(), f.selector);
}

void TestPassengerImport::openCancelled() {
    PassengerFixture f;
    Prompt::Test::cancel();
    f.panel->importer().ImportDetailClick();
    QCOMPARE(Prompt::Test::shown().size(), 1);
    const Prompt::Shown& open = Prompt::Test::shown().at(0);
    QCOMPARE(open.kind, QStringLiteral("open"));
    QCOMPARE(open.title, QStringLiteral("导入格式(带标题):序号,姓名,身份证号"));
    QCOMPARE(open.text, QStringLiteral("*.csv(csv格式) (*.csv *.txt);;表格文件 (*.xlsx *.xls *.ods)"));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
}

void TestPassengerImport::filterHidesImported() {
    PassengerFixture f;
    f.panel->Status->setCurrentIndex(3); // "已订票"
    PreviewAnswer answer(PreviewAnswer::Ok);
    runImport(f, manyLines(f, 2));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 2);
    QCOMPARE(f.panel->model().count(), 0);
}

// The import without its window (benchmarks, the crash checks): the preview's first choices, stored.
void TestPassengerImport::withoutPreview() {
    PassengerFixture f;
    QString error;
    QCOMPARE(f.panel->importer().importFile(sheet(QStringLiteral("preview_title.ods")), f.groupId, &error), 3);
    QCOMPARE(error, QString());
    QCOMPARE(f.panel->importer().importFile(sheet(QStringLiteral("id_number.ods")), f.groupId, &error), 0);
    QVERIFY2(error.startsWith(QStringLiteral("第 2、3 行的身份证号在表格中是数字")), qPrintable(error));
    QCOMPARE(f.panel->importer().importFile(data("utf8_lf.csv"), f.groupId, &error), 0); // IDs "1" and "2" fail
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 3);
}

QTEST_MAIN(TestPassengerImport)
#include "tst_passenger_import.moc"

#include "PassengerFixture.h"

#include "common/LongTask.h"
#include "common/Prompt.h"
#include "passengers/PassengerImport.h"
#include "support/LongTaskCancel.h"

#include <QProgressDialog>
#include <QtTest>

#include <sys/stat.h>

// "导入乘客资料": passengers from a comma-separated file into the selected group.
class TestPassengerImport : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void importsFixture();
    void counts_data();
    void counts();
    void fieldCountFails_data();
    void fieldCountFails();
    void failingInsertKeepsEarlierLines();
    void failureUndoingEverythingCountsNothing();
    void progressCountsEveryLine();
    void unreadableFile_data();
    void unreadableFile();
    void noGroup_data();
    void cancelStoresNothing();
    void databaseCutMidImport();
    void noGroup();
    void cancelledOrDeclined();
    void filterHidesImported();
    void insertStatement();
    void fromSheets_data();
    void fromSheets();

private:
    static QString data(const char* name) {
        return QStringLiteral(TRELWICK_TEST_DATA "/passengers/") + QString::fromLatin1(name);
    }
    // Runs the whole command on a file, answering the dialog and the question.
    static void runImport(PassengerFixture& f, const QString& path) {
        Prompt::Test::answerText(path);
        Prompt::Test::answer(Prompt::Yes);
        f.panel->importer().ImportDetailClick();
    }
    // A file of a header and count passengers.
    static QString manyLines(PassengerFixture& f, int count) {
        const QString path = f.folder.path() + QStringLiteral("many.csv");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("h\n");
        for (int i = 0; i < count; ++i)
            file.write(QByteArray::number(i) + ",n" + QByteArray::number(i) + ",1\n");
        return path;
    }
};

void TestPassengerImport::importsFixture() {
    PassengerFixture f;
    f.addPassenger("0", "旧", "0");
    f.load();
    f.window->show();
    runImport(f, data("passengers.csv"));
    const QList<Prompt::Shown>& shown = Prompt::Test::shown();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0).kind, QStringLiteral("open"));
    QCOMPARE(shown.at(0).title, QStringLiteral("导入格式(带标题):序号,姓名,身份证号"));
    QCOMPARE(shown.at(0).text, QStringLiteral("*.csv(csv格式) (*.csv *.txt);;表格文件 (*.xlsx *.xls *.ods)"));
    QCOMPARE(shown.at(1).text, QStringLiteral("请确认是否要从文件导入乘客资料?"));
    QCOMPARE(shown.at(1).icon, Prompt::Icon::Question);
    QCOMPARE(shown.at(2).text, QStringLiteral("导入成功,请确认. 共 4 项"));
    QCOMPARE(shown.at(2).icon, Prompt::Icon::Information);
    QCOMPARE(shown.at(2).title, QStringLiteral("提示"));
    QVERIFY(!f.progress->isVisible());

    auto stored = [&](const QString& name, const QString& column) {
        return f.folder.text(QStringLiteral("select %1 from _Customer where CustomerName='%2'").arg(column, name));
    };
    QCOMPARE(stored("张三", "CardID"), QStringLiteral("110101199001011234"));
    QCOMPARE(stored("李四", "Seq"), QStringLiteral(" 2"));                  // untrimmed
    QCOMPARE(stored("李四", "CardID"), QStringLiteral("11010119900101567X ")); // untrimmed
    QCOMPARE(f.folder.scalar("select count(*) from _Customer where CustomerName='O''Neil'"), 1);
    QCOMPARE(stored("赵六", "Seq"), QStringLiteral("4")); // quoted fields as office suites write them
    QCOMPARE(f.folder.scalar(QStringLiteral("select count(*) from _Customer where uGroup=%1 and Status=0 and "
                                            "OrderID is null and Remark is null")
                                 .arg(f.groupId)),
             4);
    // The list was reloaded.
    QCOMPARE(f.panel->model().count(), 5);
    QCOMPARE(f.panel->PanelDetail->text(), QStringLiteral(" 共 5 项"));
}

void TestPassengerImport::counts_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("only a header") << "header_only.csv" << QStringList{};
    QTest::newRow("empty file") << "empty.csv" << QStringList{};
    QTest::newRow("UTF-8 with BOM, LF") << "utf8_lf.csv" << QStringList{"张三", "李四"};
    QTest::newRow("UTF-8 without BOM, CR LF") << "utf8_nobom.csv" << QStringList{"王芳", "李娜"};
    QTest::newRow("CR only") << "cr_only.csv" << QStringList{"张三", "李四"};
    QTest::newRow("first line always skipped") << "no_header.csv" << QStringList{"李四"};
}

void TestPassengerImport::counts() {
    QFETCH(QString, file);
    QFETCH(QStringList, names);
    PassengerFixture f;
    runImport(f, data(file.toLatin1().constData()));
    QCOMPARE(Prompt::Test::shown().last().text, QStringLiteral("导入成功,请确认. 共 %1 项").arg(names.size()));
    QStringList shown;
    for (int i = 0; i < f.panel->model().count(); ++i)
        shown << f.panel->model().subItem(i, PassengerRow::Name);
    QCOMPARE(shown, names);
}

void TestPassengerImport::fieldCountFails_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("engine");
    // Named by the file's own line numbers, the header being line 1.
    QTest::newRow("four fields") << "four_fields.csv" << 2 << "第 4 行: 列数不对(有 4 列,应为 3 列:序号,姓名,身份证号)";
    QTest::newRow("two fields") << "two_fields.csv" << 1 << "第 3 行: 列数不对(有 2 列,应为 3 列:序号,姓名,身份证号)";
}

void TestPassengerImport::fieldCountFails() {
    FILE_ENGINE_ONLY();
    QFETCH(QString, file);
    QFETCH(int, kept);
    QFETCH(QString, engine);
    PassengerFixture f;
    runImport(f, data(file.toLatin1().constData()));
    const Prompt::Shown& failure = Prompt::Test::shown().last();
    QCOMPARE(failure.text,
             QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 %1 项已被导入.ERROR:").arg(kept) + engine);
    QCOMPARE(failure.icon, Prompt::Icon::Warning);
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), kept);
    QCOMPARE(f.panel->model().count(), kept); // reloaded after the failure too
    QVERIFY(!f.progress->isVisible());
}

void TestPassengerImport::failingInsertKeepsEarlierLines() {
    FILE_ENGINE_ONLY();
    PassengerFixture f;
    f.folder.exec(QStringLiteral("create trigger refuse before insert on _Customer when new.CustomerName='李四' "
                                 "begin select raise(abort, '拒绝李四'); end"));
    runImport(f, data("passengers.csv"));
    QCOMPARE(Prompt::Test::shown().last().text,
             QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 1 项已被导入.ERROR:第 5 行: 拒绝李四"));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 1);
}

void TestPassengerImport::progressCountsEveryLine() {
    FILE_ENGINE_ONLY();
    PassengerFixture f;
    f.window->show();
    QString error;
    QCOMPARE(f.panel->importer().importFile(data("passengers.csv"), f.groupId, &error), 4);
    QCOMPARE(error, QString());
    // Every line after the header counts, blank ones included.
    QCOMPARE(f.progress->text(), QStringLiteral("正在从文件导入...(6/6)"));
    QVERIFY(!f.progress->isVisible());
    f.folder.exec(QStringLiteral("create trigger refuse before insert on _Customer when new.CustomerName='李四' "
                                 "begin select raise(abort, '拒绝李四'); end"));
    QCOMPARE(f.panel->importer().importFile(data("passengers.csv"), f.groupId, &error), 1);
    QCOMPARE(error, QStringLiteral("第 5 行: 拒绝李四"));
    QCOMPARE(f.progress->text(), QStringLiteral("正在从文件导入...(4/6)"));
}

void TestPassengerImport::failureUndoingEverythingCountsNothing() {
    FILE_ENGINE_ONLY();
    PassengerFixture f;
    f.folder.exec(QStringLiteral("create trigger refuse before insert on _Customer when new.CustomerName='李四' "
                                 "begin select raise(rollback, '全部撤销'); end"));
    runImport(f, data("passengers.csv"));
    QCOMPARE(Prompt::Test::shown().last().text,
             QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:第 5 行: 全部撤销"));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
}

// A file that cannot be read is not a matter of its content: the reason is said, and nothing is stored.
void TestPassengerImport::unreadableFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    const QString unreadable = QStringLiteral("导入失败,没有导入任何乘客.\r\n");
    QTest::newRow("missing") << "missing.csv" << unreadable + "无法读取文件\"%1\": 文件不存在.";
    QTest::newRow("named pipe") << "fifo.csv" << unreadable + "\"%1\"是管道,不是普通文件,不能导入.";
    // Refused before anything is held or stored, as a matter of the file's content.
    QTest::newRow("line over 64 KB") << "long.csv"
                                     << "导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:"
                                        "第 4 行超过 64 KB,太长,文件未导入.";
}

void TestPassengerImport::unreadableFile() {
    QFETCH(QString, name);
    QFETCH(QString, said);
    PassengerFixture f;
    const QString path = f.folder.path() + name;
    QVERIFY(::mkfifo(QFile::encodeName(f.folder.path() + QStringLiteral("fifo.csv")).constData(), 0600) == 0);
    QFile longFile(f.folder.path() + QStringLiteral("long.csv"));
    QVERIFY(longFile.open(QIODevice::WriteOnly));
    longFile.write("h\r\n1,a,1\r\n2,b,2\r\n3,c," + QByteArray(100000, '9') + "\r\n");
    longFile.close();
    runImport(f, path);
    QCOMPARE(Prompt::Test::shown().last().text, said.contains(QLatin1String("%1")) ? said.arg(path) : said);
    QCOMPARE(Prompt::Test::shown().last().icon, Prompt::Icon::Warning);
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
    QVERIFY(!f.progress->isVisible());
}

// A long import shows a dialog with 取消; cancelled, it stores nothing at all, not even the lines before.
void TestPassengerImport::cancelStoresNothing() {
    PassengerFixture f;
    f.addPassenger("0", "旧", "0");
    f.load();
    f.window->show();
    const QString path = manyLines(f, 5000);
    LongTask::setShowAfter(0);
    bool sawDialog = false;
    QTimer::singleShot(0, f.window.get(), [&] {
        auto* dialog = f.window->findChild<QProgressDialog*>(QStringLiteral("LongTaskProgress"));
        sawDialog = dialog && dialog->isVisible() && dialog->labelText() == QStringLiteral("正在导入乘客资料...");
        if (dialog) dialog->cancel();
    });
    runImport(f, path);
    LongTask::setShowAfter(1000);
    QVERIFY(sawDialog);
    QCOMPARE(Prompt::Test::shown().last().text, QStringLiteral("导入已取消,没有导入任何乘客."));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 1);
    QCOMPARE(f.panel->model().count(), 1);
    QVERIFY(f.window->findChild<QProgressDialog*>() == nullptr);
}

// The database file cut short in the middle of an import: the next line's insert says so as it is (not as a fault of
// the CSV file), nothing of the import is kept and nothing more is written to the database file.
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
    // Never cancels: at the twentieth line the file is cut to half behind the program's back.
    LongTaskCancel never([&](QProgressDialog& dialog) {
        if (dialog.value() >= 20 && cut.isEmpty()) {
            QFile::resize(db, QFileInfo(db).size() / 2);
            cut = bytes();
        }
        return false;
    });
    runImport(f, path);
    QVERIFY(!cut.isEmpty());
    const QStringList said = Prompt::Test::texts();
    const auto told = std::find_if(said.begin(), said.end(), [](const QString& t) { return t.startsWith("导入"); });
    QVERIFY(told != said.end());
    QVERIFY2(told->startsWith(QStringLiteral("导入失败,没有导入任何乘客.\r\n数据库文件\"%1\"已被截断").arg(db)),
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
    f.panel->Keyword->setFocus();
    Prompt::Test::answer(answer);
    f.panel->importer().ImportDetailClick();
    QCOMPARE(Prompt::Test::shown().size(), 1);
    QVERIFY(Prompt::Test::shown().at(0).text.contains(QStringLiteral("分组管理")));
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Question);
    QCOMPARE(f.group.adminOpened, opened);
    QCOMPARE(QApplication::focusWidget(), f.selector);
}

void TestPassengerImport::cancelledOrDeclined() {
    PassengerFixture f;
    Prompt::Test::cancel();
    f.panel->importer().ImportDetailClick();
    QCOMPARE(Prompt::Test::shown().size(), 1);
    Prompt::Test::answerText(data("passengers.csv"));
    Prompt::Test::answer(Prompt::No);
    f.panel->importer().ImportDetailClick();
    QCOMPARE(Prompt::Test::shown().size(), 3);
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
}

void TestPassengerImport::filterHidesImported() {
    PassengerFixture f;
    f.panel->Status->setCurrentIndex(3); // "已订票"
    runImport(f, data("utf8_lf.csv"));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 2);
    QCOMPARE(f.panel->model().count(), 0);
}

void TestPassengerImport::insertStatement() {
    QCOMPARE(PassengerImport::insertStatement({" 1", "O'Neil", "X "}, 12),
             QStringLiteral("insert into _Customer(Seq,CustomerName,CardID,uGroup) values(' 1','O''Neil','X ',12)"));
}

// Workbooks made by the office suite and openpyxl (tests/data/sheets): IDs stored exactly as text, or the file
// refused as a whole with nothing stored.
void TestPassengerImport::fromSheets_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("stored"); // name:CardID, in file order
    QTest::addColumn<QString>("refusal");    // the start of the failure's ERROR text; empty for success
    for (const char* ext : {"xlsx", "xls", "ods"}) {
        QTest::addRow("IDs as text, %s", ext)
            << QStringLiteral("id_text.") + ext
            << QStringList{"张三:110105199001010021", "李四:110105198512120034", "王五:11010519900303004X"}
            << QString();
        QTest::addRow("IDs as numbers, %s", ext) << QStringLiteral("id_number.") + ext << QStringList{}
                                                 << QStringLiteral("第 2、3 行的身份证号在表格中是数字");
    }
    QTest::newRow("15-digit IDs as numbers")
        << "old15_number.xlsx" << QStringList{"赵六:110105900101002", "钱七:11010519900303004X"} << QString();
    // A good row before the damaged one is not kept either.
    QTest::newRow("CSV saved from a sheet")
        << "id_scientific.csv" << QStringList{} << QStringLiteral("第 3 行的身份证号在表格中是数字");
    QTest::newRow("password") << "password.xls" << QStringList{} << QStringLiteral(".xls 表格文件有密码保护");
    QTest::newRow("cut short") << "corrupt.xlsx" << QStringList{} << QStringLiteral(".xlsx 表格文件无法读取");
}

void TestPassengerImport::fromSheets() {
    QFETCH(QString, file);
    QFETCH(QStringList, stored);
    QFETCH(QString, refusal);
    PassengerFixture f;
    runImport(f, QStringLiteral(TRELWICK_TEST_DATA "/sheets/") + file);
    const QString said = Prompt::Test::shown().last().text;
    if (refusal.isEmpty())
        QCOMPARE(said, QStringLiteral("导入成功,请确认. 共 %1 项").arg(stored.size()));
    else
        QVERIFY2(
            said.startsWith(QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:") + refusal),
            qPrintable(said));
    QStringList got;
    for (int i = 0; i < f.panel->model().count(); ++i)
        got << f.panel->model().subItem(i, PassengerRow::Name) + QLatin1Char(':') +
                   f.panel->model().subItem(i, PassengerRow::CardID);
    got.sort();
    stored.sort();
    QCOMPARE(got, stored);
    // The server's column is text by its type; on the local file each stored value must be text itself.
    if (TestFolder::onServer()) return;
    QCOMPARE(f.folder.text("select group_concat(typeof(CardID)) from (select distinct CardID from _Customer)")
                 .split(QLatin1Char(','), Qt::SkipEmptyParts)
                 .filter(QStringLiteral("text"))
                 .size(),
             stored.size());
}

QTEST_MAIN(TestPassengerImport)
#include "tst_passenger_import.moc"

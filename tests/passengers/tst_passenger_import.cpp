#include "PassengerFixture.h"

#include "common/Prompt.h"
#include "passengers/PassengerImport.h"

#include <QtTest>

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
    void unreadableFile();
    void noGroup();
    void cancelledOrDeclined();
    void filterHidesImported();
    void insertStatement();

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
    QCOMPARE(shown.at(0).text, QStringLiteral("*.csv(csv格式) (*.csv *.txt)"));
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
    QCOMPARE(stored("\"赵六\"", "Seq"), QStringLiteral("\"4\"")); // quotes are part of the value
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
    QTest::newRow("four fields") << "four_fields.csv" << 2 << "5 values for 4 columns";
    QTest::newRow("two fields") << "two_fields.csv" << 1 << "3 values for 4 columns";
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
             QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 1 项已被导入.ERROR:拒绝李四"));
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
    QCOMPARE(error, QStringLiteral("拒绝李四"));
    QCOMPARE(f.progress->text(), QStringLiteral("正在从文件导入...(4/6)"));
}

void TestPassengerImport::failureUndoingEverythingCountsNothing() {
    FILE_ENGINE_ONLY();
    PassengerFixture f;
    f.folder.exec(QStringLiteral("create trigger refuse before insert on _Customer when new.CustomerName='李四' "
                                 "begin select raise(rollback, '全部撤销'); end"));
    runImport(f, data("passengers.csv"));
    QCOMPARE(Prompt::Test::shown().last().text,
             QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:全部撤销"));
    QCOMPARE(f.folder.scalar("select count(*) from _Customer"), 0);
}

void TestPassengerImport::unreadableFile() {
    PassengerFixture f;
    runImport(f, data("missing.csv"));
    QVERIFY(Prompt::Test::shown().last().text.startsWith(
        QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 0 项已被导入.ERROR:")));
    QVERIFY(Prompt::Test::shown().last().text.size() > 40);
}

void TestPassengerImport::noGroup() {
    PassengerFixture f;
    f.group.id.clear();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.panel->Keyword->setFocus();
    f.panel->importer().ImportDetailClick();
    QCOMPARE(Prompt::Test::texts(), QStringList{"请选择分组."});
    QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Warning);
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

QTEST_MAIN(TestPassengerImport)
#include "tst_passenger_import.moc"

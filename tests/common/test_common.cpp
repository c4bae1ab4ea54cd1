#include "common/CsvFile.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/AppInfo.h"
#include "common/TextHelpers.h"
#include "common/VersionNote.h"

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void isNumericText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        const std::pair<const char*, bool> cases[] = {
            {"", false},     {"0", true},     {"010", true},     {"1.5", true},    {"1.2.3", false},
            {".5", false},   {"5.", false},   {"12a", false},    {"100.5", false}, {"10.5", true},
            {"0.5", true},   {"00.5", false}, {"100", true},     {"0010", true},   {" 10", false},
            {"-1", false}};
        for (const auto& [t, n] : cases)
            QTest::newRow(t[0] ? t : "(empty)") << QString::fromUtf8(t) << n;
    }
    void isNumericText() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumericText(text), numeric);
    }

    void versionNoteOfThisProgramAndOfAFileWithout() {
        // The tests carry no note: they read as "0", like any executable without one.
        QCOMPARE(GetVersionText(), QStringLiteral("0"));
        QCOMPARE(VersionNote::readFromFile(QStringLiteral(TRELWICK_APP_DIR "/Trelwick")), QStringLiteral("1.0.0.6"));
        QCOMPARE(VersionNote::readFromBytes(QByteArray("not an executable")), QStringLiteral("0"));
        QCOMPARE(VersionNote::readFromFile(QStringLiteral("/nonexistent/file")), QStringLiteral("0"));
    }

    void csvDecodingAndLineEnds() {
        const QByteArray gbk = CsvFile::encode(QStringLiteral("序号,姓名\r\n1,张伟\n2,王芳\r3,李娜"));
        QCOMPARE(CsvFile::splitLines(CsvFile::decode(gbk)),
                 QStringList({QStringLiteral("序号,姓名"), QStringLiteral("1,张伟"), QStringLiteral("2,王芳"),
                              QStringLiteral("3,李娜")}));
        const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + QStringLiteral("名,\r\n\r\n").toUtf8();
        QCOMPARE(CsvFile::splitLines(CsvFile::decode(utf8)), QStringList({QStringLiteral("名,"), QString()}));
        QCOMPARE(CsvFile::fields(QStringLiteral(" a ,b,")), QStringList({QStringLiteral(" a "), QStringLiteral("b"),
                                                                        QString()}));
    }

    void recordingPathsStayInsideTheirFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QStringLiteral("春运团") << true;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dotdot") << QStringLiteral("..") << false;
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0)) << false;
        QTest::newRow("dots inside") << QStringLiteral("a..b") << true;
    }
    void recordingPathsStayInsideTheirFolder() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        AppInfo::setProgramFolder(QStringLiteral("/opt/t"));
        QCOMPARE(RecordingPaths::groupFolder(name).isEmpty(), !safe);
        QCOMPARE(RecordingPaths::recording(QStringLiteral("/opt/t/RecordSave/g/"), name).isEmpty(), !safe);
        if (safe)
            QCOMPARE(RecordingPaths::groupFolder(name), QStringLiteral("/opt/t/RecordSave/") + name + "/");
    }

    void promptScriptRecordsAndReportsLeftovers() {
        Prompt::Test::enable();
        Prompt::Test::answer(Prompt::Yes);
        QVERIFY(Prompt::question(nullptr, QStringLiteral("删除?")));
        Prompt::information(nullptr, QStringLiteral("完成"));
        QCOMPARE(Prompt::Test::texts(), QStringList({QStringLiteral("删除?"), QStringLiteral("完成")}));
        QCOMPARE(Prompt::Test::shown().at(0).icon, Prompt::Icon::Question);
        QCOMPARE(Prompt::Test::shown().at(0).title, QStringLiteral("提示"));
        QVERIFY(Prompt::Test::problems().isEmpty());
        Prompt::Test::answerText(QStringLiteral("left over"));
        QCOMPARE(Prompt::Test::problems().size(), 1);
        Prompt::Test::enable();
        QVERIFY(!Prompt::question(nullptr, QStringLiteral("no answer queued")));
        QCOMPARE(Prompt::Test::problems().size(), 1);
        Prompt::Test::disable();
    }

    void enterMovesToTheNextFieldAndOtherKeysPass() {
        QWidget dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* first = new QLineEdit(&dialog);
        auto* last = new QLineEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
        layout->addWidget(first);
        layout->addWidget(last);
        layout->addWidget(ok);
        struct Filter : QObject {
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::KeyPress)
                    return EnterToTab(static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e));
                return false;
            }
        } filter;
        first->installEventFilter(&filter);
        last->installEventFilter(&filter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        last->setFocus();
        QTest::keyClick(last, Qt::Key_5);
        QCOMPARE(last->text(), QStringLiteral("5"));
        QTest::keyClick(last, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), ok);
        QCOMPARE(last->text(), QStringLiteral("5"));
    }
};

QTEST_MAIN(TestCommon)
#include "test_common.moc"

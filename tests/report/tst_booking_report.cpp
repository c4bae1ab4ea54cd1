/*
 * Makes booking reports as saved PDFs and through a printer, runs pdftotext, pdffonts and pdfinfo
 * on the results and checks what they print. A test fills a fixture, queues the answers to the
 * coming prompts in the order they are needed, and then calls ReportCommand, which returns before
 * the checks start. QtTest feeds a test function the rows of the function with the same name plus
 * _data. The printer chooser is a replaceable function shared between the tests, so a test that
 * prints sets its own first. ID masking, a missing group and the progress bar are checked without
 * a PDF.
 */
#include "../passengers/PassengerFixture.h"

#include "common/Prompt.h"
#include "passengers/GroupProgress.h"
#include "passengers/PassengerModel.h"
#include "report/BookingReport.h"
#include "report/ReportCommand.h"
#include "support/LongTaskCancel.h"

#include <QPrinter>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QtTest>

// 文件 → 订票报告: the PDF read back by pdftotext, as the customer would read it.
class TestBookingReport : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after each test function and, for a data-driven one, after each row, so
    // the prompt check applies to the row that has just run.
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void maskId_data();
    void maskId();
    void pdfHasEveryOrderAndPassenger_data();
    void pdfHasEveryOrderAndPassenger();
    void longNamesAndContinuedSections();
    void printsThroughTheDialog();
    void noGroup();
    void progressFollowsTheStore();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();

private:
    // The booked, waiting and suspended passengers of a small group, and `extra` more waiting ones.
    static void fill(PassengerFixture& f, int extra) {
        // The first two share an order and the third has its own, which gives the sections of 2
        // and 1 persons and the total of 3 booked that the tests expect.
        f.addPassenger("1", "张三", "110105199001010021", 2, "E123456789");
        f.addPassenger("2", "李四", "11010519900303004X", 2, "E123456789");
        f.addPassenger("3", "王五", "110105198512120034", 2, "E987654321");
        // A 15-digit number of the old form, so that the report meets both lengths.
        f.addPassenger("4", "赵六", "110105900101002", 0);
        f.addPassenger("5", "钱七", "110105199202020056", 1);
        // Uniqids go on from 6, after the five above. The last two digits of the ID are i % 100,
        // so 7 gives 110105200001010007, and from i = 100 on the ID numbers repeat while the names
        // stay distinct.
        for (int i = 0; i < extra; ++i)
            f.addPassenger(QString::number(6 + i), QStringLiteral("乘客%1").arg(i),
                           QStringLiteral("1101052000010100%1").arg(i % 100, 2, 10, QLatin1Char('0')));
    }
    // Returns what the program printed, or a text that begins with FAILED, followed by its error
    // output. Callers look for that beginning, or for words that a failure would not contain.
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        // waitForFinished also returns false when the program could not be started, so a tool that
        // is not installed ends here too, with nothing after the FAILED mark.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

void TestBookingReport::maskId_data() {
    QTest::addColumn<QString>("id");
    // The first six and last four characters stay and a star replaces each one between, so the
    // length is kept: 6 + 8 + 4 = 18.
    QTest::addColumn<QString>("masked");
    QTest::newRow("18 digits") << "110105199001010021"
                               << "110105********0021";
    QTest::newRow("ends in X") << "11010519900303004X"
                               << "110105********004X";
    // The same rule on the shorter form: 6 + 5 + 4 = 15.
    QTest::newRow("15 digits") << "110105900101002"
                               << "110105*****1002";
    // Too short to keep ten characters, so just the last one stays readable; otherwise the whole
    // number would show.
    QTest::newRow("short") << "1234"
                           << "***4";
    QTest::newRow("empty") << ""
                           << "";
}

void TestBookingReport::maskId() {
    QFETCH(QString, id);
    QFETCH(QString, masked);
    QCOMPARE(BookingReport::maskId(id), masked);
}

void TestBookingReport::pdfHasEveryOrderAndPassenger_data() {
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("pages");
    QTest::newRow("masked, one page") << false << 0 << "第 1 页，共 1 页";
    QTest::newRow("full numbers") << true << 0 << "第 1 页，共 1 页";
    // 150 extra passengers and the five fixed ones make 155, which must fill exactly five pages; a
    // change of row height or margins can move this number.
    QTest::newRow("masked, several pages") << false << 150 << "第 5 页，共 5 页";
}

void TestBookingReport::pdfHasEveryOrderAndPassenger() {
    QFETCH(bool, full);
    QFETCH(int, extra);
    QFETCH(QString, pages);
    PassengerFixture f;
    fill(f, extra);
    const QString path = f.folder.path() + QStringLiteral("report.pdf");
    // The first answer decides whether ID numbers are printed in full, the second gives the file
    // name. Swapping the two lines would answer the wrong prompt.
    Prompt::Test::answer(full ? Prompt::Yes : Prompt::No);
    Prompt::Test::answerText(path);
    ReportCommand::saveClick(f.window.get(), f.group);
    QCOMPARE(Prompt::Test::shown().last().text, QStringLiteral("订票报告已保存。"));
    // Index 1 is the file name prompt, after the question about the numbers at index 0. The
    // suggested name is the group's name followed by 订票报告.pdf.
    QCOMPARE(Prompt::Test::shown().at(1).suggested, QStringLiteral("一团订票报告.pdf"));

    // With -layout the columns of a row stay side by side on one line, and the final dash sends
    // the text to standard output, where run collects it.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY2(!text.startsWith(QStringLiteral("FAILED")), qPrintable(text));
    for (const char* s : {"订票报告：一团", "车次 K1", "日期 0305", "订单号 E123456789（2 人）", "订单号 E987654321（1 人）",
                          "张三", "李四", "王五", "赵六", "钱七", "未订票", "挂起", "已订票 3 人", "挂起 1 人"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    QVERIFY2(text.contains(pages), qPrintable(text.right(200)));
    // The blank after the number matters: without it 乘客1 would also be found in 乘客10, and a
    // missing passenger could go unnoticed.
    for (int i = 0; i < extra; ++i)
        QVERIFY2(text.contains(QStringLiteral("乘客%1 ").arg(i)), qPrintable(QString::number(i)));
    const QStringList ids{"110105199001010021", "11010519900303004X", "110105198512120034", "110105900101002",
                          "110105199202020056"};
    for (const QString& id : ids) {
        // Checked both ways: in a full report no masked form may appear, and in a masked one no
        // complete number may slip through anywhere.
        QCOMPARE(text.contains(id), full);
        QCOMPARE(text.contains(BookingReport::maskId(id)), !full);
    }
    // The Chinese font travels inside the file.
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    QVERIFY2(fonts.contains(QStringLiteral("WenQuanYi")) && fonts.contains(QStringLiteral(" yes ")), qPrintable(fonts));
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // A4 is 210 x 297 mm; at 72 points to the inch that rounds to 595 x 842.
    QVERIFY2(info.contains(QStringLiteral("595 x 842 pts (A4)")), qPrintable(info));
}

// Words of a PDF as pdftotext -bbox places them: page by page, each word with its box in points.
struct PdfWord {
    QString text;
    QRectF box;
};
// One expression matches both page tags and words, so the matches come in document order and a
// word belongs to the page tag seen last. Word text is kept as it stands in the HTML, with
// entities not decoded.
static QList<QList<PdfWord>> pdfWords(const QString& bboxHtml) {
    QList<QList<PdfWord>> pages;
    static const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto m = item.globalMatch(bboxHtml); m.hasNext();) {
        const auto w = m.next();
        // The page alternative has no captures; it just opens a new list for the words that
        // follow.
        if (w.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.append(QList<PdfWord>());
            continue;
        }
        // A word ahead of the first page tag has no list to go to, and last() must not be called
        // on an empty list.
        if (pages.isEmpty()) continue;
        // Captures 1 and 2 are the top left corner, 3 and 4 the bottom right one, in points;
        // capture 5 is the text.
        pages.last().append({w.captured(5), QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                                   QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
    }
    return pages;
}

// A name of twenty characters, one that must wrap, and one outside the basic plane: no text is drawn over another, a
// section that goes on over a page break repeats its heading and column titles there, and 𠮷 is drawn from a font
// that has it.
void TestBookingReport::longNamesAndContinuedSections() {
    PassengerFixture f;
    const QString twenty = QStringLiteral("欧阳诸葛司马上官慕容东方皇甫独孤令狐长孙");
    // Three times twenty is sixty characters, too wide for the name column. The short name is also
    // a part of this one, which the search for name pieces below relies on.
    const QString wrapping = twenty + twenty + twenty;
    f.addPassenger("1", twenty, "110105199001010021", 2, "E1");
    f.addPassenger("2", wrapping, "11010519900303004X", 2, "E1");
    f.addPassenger("3", QStringLiteral("𠮷田"), "110105198512120034", 2, "E1");
    // With the three above, one order now has 123 passengers, so its section has to run over
    // several pages.
    for (int i = 0; i < 120; ++i)
        f.addPassenger(QString::number(4 + i), QStringLiteral("乘客%1").arg(i),
                       QStringLiteral("1101052000010100%1").arg(i % 100, 2, 10, QLatin1Char('0')), 2, "E1");
    const QString path = f.folder.path() + QStringLiteral("report.pdf");
    Prompt::Test::answer(Prompt::Yes);
    Prompt::Test::answerText(path);
    ReportCommand::saveClick(f.window.get(), f.group);
    QCOMPARE(Prompt::Test::shown().last().text, QStringLiteral("订票报告已保存。"));

    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QVERIFY2(!html.startsWith(QStringLiteral("FAILED")), qPrintable(html));
    const QList<QList<PdfWord>> pages = pdfWords(html);
    // Three pages give at least two that begin in the middle of the section, so the check of
    // repeated headings has something to work on.
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    int nameParts = 0;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const QList<PdfWord>& words = pages[page];
        // Each pair of words on a page is compared once. One box is first shrunk by half a point
        // on every side, so that neighbours which merely touch do not count as overlapping.
        for (qsizetype a = 0; a < words.size(); ++a)
            for (qsizetype b = a + 1; b < words.size(); ++b)
                QVERIFY2(!words[a].box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(words[b].box),
                         qPrintable(QStringLiteral("page %1: '%2' over '%3'")
                                        .arg(page + 1)
                                        .arg(words[a].text, words[b].text)));
        // The long names end left of the ID numbers, on every line they take.
        qreal idsFrom = 1e9;
        // Finds the left edge of the ID column from the complete 18-character numbers, which is
        // why the prompt was answered with Yes. On a page without such numbers the start value of
        // 1e9 stays and sets no limit.
        for (const PdfWord& w : words)
            if (w.text.size() == 18 && w.text.startsWith(QStringLiteral("1101"))) idsFrom = std::min(idsFrom, w.box.left());
        for (const PdfWord& w : words) {
            // A piece of a name is any word of four or more characters found inside the
            // sixty-character name. Shorter ones are passed over.
            if (!wrapping.contains(w.text) || w.text.size() < 4) continue;
            // Counted so that the test cannot pass by finding no name pieces at all; the total is
            // checked after the last page.
            ++nameParts;
            QVERIFY2(w.box.right() <= idsFrom, qPrintable(w.text));
        }
        // Every page after the first goes on with the section: its heading, continued, and the column titles.
        if (page > 0) {
            QVERIFY2(words.size() > 4, qPrintable(QString::number(page)));
            // pdftotext splits at blanks, so heading and column titles arrive as separate words.
            // The first six are joined again and searched together, whatever the split was.
            QStringList top;
            for (qsizetype i = 0; i < 6 && i < words.size(); ++i)
                top << words[i].text;
            const QString head = top.join(QLatin1Char(' '));
            QVERIFY2(head.contains(QStringLiteral("订单号")) && head.contains(QStringLiteral("（续）")) &&
                         head.contains(QStringLiteral("序号")) && head.contains(QStringLiteral("身份证号")),
                     qPrintable(head));
        }
    }
    QVERIFY2(nameParts >= 3, "the name of sixty characters is on two lines and the one of twenty on one");
    // 𠮷 is drawn from the font behind the main one, which has nothing else to draw and travels inside the file.
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    QVERIFY2(fonts.contains(QStringLiteral("HanaMinB")) && fonts.contains(QStringLiteral("WenQuanYi")), qPrintable(fonts));
}

void TestBookingReport::printsThroughTheDialog() {
    PassengerFixture f;
    fill(f, 0);
    const QString path = f.folder.path() + QStringLiteral("printed.pdf");
    bool asked = false;
    // Takes the place of the print dialog: it directs the printer to a PDF file that can be read
    // back, and returning true means the user accepted. It holds path and asked by reference, so
    // it may be called only while this function runs.
    ReportCommand::printerChooser() = [&](QPrinter& printer, QWidget*) {
        asked = true;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
    // No asks for masked numbers, which the search for 110105********0021 confirms.
    Prompt::Test::answer(Prompt::No);
    ReportCommand::printClick(f.window.get(), f.group);
    QVERIFY(asked);
    const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("订单号 E987654321")) && text.contains(QStringLiteral("110105********0021")),
             qPrintable(text));

    // Cancelled in the dialog: nothing printed.
    QFile::remove(path);
    ReportCommand::printerChooser() = [](QPrinter&, QWidget*) { return false; };
    Prompt::Test::answer(Prompt::No);
    ReportCommand::printClick(f.window.get(), f.group);
    // The file of the first print was removed above, so one found here could only come from the
    // cancelled print.
    QVERIFY(!QFile::exists(path));
}

void TestBookingReport::noGroup() {
    PassengerFixture f;
    // An empty id stands for no group chosen. No answers are queued, and the exact list shows that
    // the message is the single prompt.
    f.group.id.clear();
    ReportCommand::saveClick(f.window.get(), f.group);
    QCOMPARE(Prompt::Test::texts(), QStringList{"请选择分组."});
}

void TestBookingReport::progressFollowsTheStore() {
    PassengerFixture f;
    fill(f, 0);
    GroupProgress bar(*f.panel);
    f.load();
    // Waits, as the bar need not be up to date when load returns. Waiting and suspended passengers
    // count in the total of 5 but not in the 3 booked.
    QTRY_COMPARE(bar.format(), QStringLiteral("已订票 3 / 共 5 人"));
    QCOMPARE(bar.value(), 3);
    QCOMPARE(bar.maximum(), 5);
    // An order confirmed changes the list's row; the bar counts again from the store.
    f.folder.exec(QStringLiteral("update _Customer set Status=2,OrderID='E1' where CustomerName='赵六'"));
    // The row is looked up by Uniqid, since the list's row number is not the key in the store. One
    // more booked passenger makes 3 + 1 = 4.
    f.panel->model().setStatus(f.rowOf(f.folder.scalar("select Uniqid from _Customer where CustomerName='赵六'")), 2);
    QTRY_COMPARE(bar.format(), QStringLiteral("已订票 4 / 共 5 人"));
    f.group.id.clear();
    bar.refresh();
    // Compared without waiting, so refresh has to set the text before it returns.
    QCOMPARE(bar.format(), QStringLiteral("未选择分组"));
}

QTEST_MAIN(TestBookingReport)
#include "tst_booking_report.moc"

void TestBookingReport::cancelLeavesNothing_data() {
    QTest::addColumn<bool>("print");
    QTest::addColumn<int>(
        "quarter"); // of the progress: the lines are laid out in the first half, painted in the second
    // Three quarters lies in the painting half of the progress and one quarter in the layout half,
    // so the two rows cancel at different stages.
    QTest::newRow("saved as PDF over an older report, while painting") << false << 3;
    QTest::newRow("saved as PDF over an older report, while laying out") << false << 1;
    QTest::newRow("printed, before the printer gets a page") << true << 1;
}

// A long report shows the dialog with 取消; cancelled, the file that was there stays byte for byte with no temporary
// file beside it, and nothing comes out of the printer.
void TestBookingReport::cancelLeavesNothing() {
    QFETCH(bool, print);
    QFETCH(int, quarter);
    PassengerFixture f;
    // 305 passengers make the work long enough for the progress dialog to appear and be cancelled
    // midway.
    fill(f, 300);
    f.window->show();
    const QString path = f.folder.path() + QStringLiteral("report.pdf");
    const QByteArray before = "an older report";
    if (!print) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    // Taken after the older report is written, and with hidden files, so that a leftover temporary
    // file whose name begins with a dot would show up in the comparison at the end.
    const QStringList files = QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden);
    ReportCommand::printerChooser() = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
    // Must exist before the report starts, because the click functions return only when the work
    // is over. With a maximum of 200, quarter 3 cancels at the first value above 150 and quarter 1
    // at the first above 50.
    LongTaskCancel cancel(
        [quarter](QProgressDialog& dialog) { return dialog.value() > dialog.maximum() * quarter / 4; });
    Prompt::Test::answer(Prompt::No);
    if (print) {
        ReportCommand::printClick(f.window.get(), f.group);
        QCOMPARE(cancel.label, QStringLiteral("正在打印订票报告..."));
        QCOMPARE(Prompt::Test::texts().constLast(), QStringLiteral("打印已取消，没有打印任何内容。"));
        QVERIFY(!QFile::exists(path));
    } else {
        Prompt::Test::answerText(path);
        // Needed because the file already exists: the answers run numbers, file name, replace. The
        // replacement is agreed to, and still the old content must survive the cancel.
        Prompt::Test::answer(Prompt::Yes); // replace it
        ReportCommand::saveClick(f.window.get(), f.group);
        QCOMPARE(cancel.label, QStringLiteral("正在生成订票报告..."));
        QCOMPARE(Prompt::Test::texts().constLast(), QStringLiteral("订票报告已取消，文件没有改动。"));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
    }
    // When saving, the older report is in both lists; when printing, it is in neither.
    QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden), files);
}

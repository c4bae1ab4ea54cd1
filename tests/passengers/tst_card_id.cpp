// The ID-number check and how the list marks a number that fails it.
#include "passengers/CardId.h"
#include "passengers/PassengerModel.h"

#include <QtTest>

// Fixed numbers go through CardId's keys(), keyable() and problem(); then two rows in a
// PassengerModel show how its cells react. No view or database is set up, so the second test rests
// on what data() returns.
class TestCardId : public QObject {
    Q_OBJECT
private slots:
    void check_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("keyable");
        QTest::addColumn<QString>("problem");
        const QString chars = QStringLiteral("身份证号含有不能拨号的字符（只能是数字，末位可以是X）");
        // For 110101199001011237 the weighted sum of the first 17 digits is 126; 126 mod 11 is 5,
        // which stands for the check digit 7.
        QTest::newRow("valid") << "110101199001011237" << "110101199001011237" << true << "";
        // Here the sum is 211 and the remainder 2, which stands for X. It is keyed as * whichever
        // case it was stored in.
        QTest::newRow("valid, X") << "44030419851203001X" << "44030419851203001*" << true << "";
        QTest::newRow("valid, lower-case x") << "44030419851203001x" << "44030419851203001*" << true << "";
        QTest::newRow("blank-padded") << " 110101199001011237\t " << "110101199001011237" << true << "";
        QTest::newRow("wrong check digit")
            << "110101199001011234" << "110101199001011234" << true << "身份证号校验位不正确（末位应为7）";
        QTest::newRow("X where a digit belongs")
            << "11010119900101123x" << "11010119900101123*" << true << "身份证号校验位不正确（末位应为7）";
        QTest::newRow("digit where X belongs")
            << "440304198512030010" << "440304198512030010" << true << "身份证号校验位不正确（末位应为X）";
        // The last digit 0 is wrong here too (6 would fit), yet the expected text names the date:
        // the birth date is reported ahead of the check digit.
        QTest::newRow("no such day of birth")
            << "110101199002301230" << "110101199002301230" << true << "身份证号中的出生日期不对（19900230）";
        // This case holds as long as the clock stands before 2099-01-01.
        QTest::newRow("born in the future")
            << "110101209901011230" << "110101209901011230" << true << "身份证号中的出生日期不对（20990101）";
        QTest::newRow("15 characters")
            << "110101900101123" << "110101900101123" << true << "身份证号应为18位，此号码为15位";
        // This has 19 characters, but the character problem is expected, not the length one. Here
        // and in the next three cases keyable is false, while a number with a wrong length, date
        // or check digit can still be keyed.
        QTest::newRow("blank inside") << "110101 199001011237" << "110101 199001011237" << false << chars;
        QTest::newRow("letter inside") << "1101011990O1011237" << "1101011990O1011237" << false << chars;
        QTest::newRow("X not last") << "X10101199001011237" << "*10101199001011237" << false << chars;
        QTest::newRow("full-width digits") << "１１０１０１１９９００１０１１２３７" << "１１０１０１１９９００１０１１２３７" << false
                                           << chars;
        // Blanks alone count as no number: nothing to key and no problem to report.
        QTest::newRow("empty") << "  " << "" << true << "";
    }
    void check() {
        QFETCH(QString, stored);
        QFETCH(QString, keys);
        QFETCH(bool, keyable);
        QFETCH(QString, problem);
        QCOMPARE(CardId::keys(stored), keys);
        QCOMPARE(CardId::keyable(stored), keyable);
        QCOMPARE(CardId::problem(stored), problem);
    }

    // Only the ID cell of a failing number is marked; a passing number looks as before.
    void listMarksFailingNumbers() {
        PassengerModel m;
        std::vector<PassengerRow> rows(2);
        rows[0].sub[PassengerRow::CardID] = QStringLiteral("110101199001011237");
        rows[1].sub[PassengerRow::CardID] = QStringLiteral("110101199001011234");
        m.setRows(rows);
        // Column 0 shows no sub item, so sub item n is found in column n + 1.
        const int id = PassengerRow::CardID + 1;
        QCOMPARE(m.data(m.index(0, id), Qt::BackgroundRole).value<QColor>(), PassengerModel::SetFillColor(0));
        QVERIFY(m.data(m.index(0, id), Qt::ToolTipRole).isNull());
        QCOMPARE(m.data(m.index(1, id), Qt::BackgroundRole).value<QColor>(), PassengerModel::CardIdProblemColor);
        QCOMPARE(m.data(m.index(1, id), Qt::ToolTipRole).toString(), QStringLiteral("身份证号校验位不正确（末位应为7）"));
        QCOMPARE(m.data(m.index(1, id - 1), Qt::BackgroundRole).value<QColor>(), PassengerModel::SetFillColor(1));
        QVERIFY(m.data(m.index(1, id + 1), Qt::ToolTipRole).isNull());
        // An edit of the number is seen at once.
        m.setSubItem(1, PassengerRow::CardID, QStringLiteral("110101199001011237"));
        QVERIFY(m.data(m.index(1, id), Qt::ToolTipRole).isNull());
    }
};

QTEST_MAIN(TestCardId)
#include "tst_card_id.moc"

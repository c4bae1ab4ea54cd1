// The shipped area-code table against the telephone number library's offline geocoder, asked afresh here with other
// subscriber numbers than the generator used: every shipped code names the geocoder's place, and no code the
// geocoder knows is missing.
#include "common/Prompt.h"
#include "datastore/NationalAreaCodes.h"
#include "support/TestFolder.h"

#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>

#include <QMap>
#include <QRegularExpression>
#include <QTest>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberOfflineGeocoder;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// The geocoder's places for fixed-line numbers dialled with this code ("0991"), one per subscriber number it
// accepts.
QStringList placesFor(const QString& code) {
    // Static, so the geocoder is built on the first call and reused by the hundreds of lookups the
    // tests make.
    static const PhoneNumberOfflineGeocoder geocoder;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    QStringList places;
    // Seven- and eight-digit numbers alternate because the subscriber length differs between
    // areas. A length that does not suit the code is dropped by the validity check below.
    for (const char* subscriber : {"6543210", "96420864", "3141592", "27182818", "5000001", "80808080"}) {
        PhoneNumber number;
        const std::string text = (code + QString::fromLatin1(subscriber)).toStdString();
        // With region CN the leading 0 is read as the trunk prefix: "0991" and "6543210" parse as
        // national number 9916543210.
        if (util.Parse(text, "CN", &number) != PhoneNumberUtil::NO_PARSING_ERROR) continue;
        if (!util.IsValidNumber(number) || util.GetNumberType(number) != PhoneNumberUtil::FIXED_LINE) continue;
        const std::string place = geocoder.GetDescriptionForNumber(number, icu::Locale("zh"));
        if (!place.empty()) places << QString::fromStdString(place);
    }
    // Places may repeat, and an empty list means the geocoder knows nothing for this code. Callers
    // rely only on emptiness and membership.
    return places;
}

// The shipped table keyed by code. Inserting a code again replaces its row, so a duplicate leaves
// the map smaller than TableSize, which the first test checks.
QMap<QString, QString> shipped() {
    QMap<QString, QString> table;
    for (int i = 0; i < NationalAreaCodes::TableSize; ++i)
        table.insert(QString::fromUtf8(NationalAreaCodes::Table[i].code),
                     QString::fromUtf8(NationalAreaCodes::Table[i].name));
    return table;
}

} // namespace

class TestAreaTable : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void everyShippedCodeNamesTheGeocodersPlace() {
        const QMap<QString, QString> table = shipped();
        QCOMPARE(table.size(), NationalAreaCodes::TableSize); // no code twice
        // A 0 followed by 10, by 2 and one digit, or by three digits starting with 3 to 9: 010,
        // 020 and 0991 match, 030 and 0100 do not.
        const QRegularExpression form(QStringLiteral("^0(10|2\\d|[3-9]\\d\\d)$"));
        for (auto row = table.cbegin(); row != table.cend(); ++row) {
            QVERIFY2(form.match(row.key()).hasMatch(), qPrintable(row.key()));
            const QStringList places = placesFor(row.key());
            QVERIFY2(!places.isEmpty(), qPrintable(row.key() + QStringLiteral(": the geocoder knows no place")));
            // One agreeing place is enough, since different subscriber numbers under a code may
            // yield different descriptions.
            QVERIFY2(places.contains(row.value()), qPrintable(row.key() + QLatin1Char(' ') + row.value() +
                                                              QStringLiteral(" vs ") + places.join(QLatin1Char('/'))));
        }
    }

    void noCodeInUseIsMissing() {
        const QMap<QString, QString> table = shipped();
        QStringList missing;
        // Tries 010 to 029 and 0300 to 0999; the values 30 to 299 in between are skipped, as the
        // pattern above admits none of them.
        for (int code = 10; code <= 999; ++code) {
            if (code > 29 && code < 300) continue;
            const QString dialled = QLatin1Char('0') + QString::number(code);
            // The table is looked up first, so the geocoder is asked only about absent codes. All
            // gaps are gathered to be reported in one failure.
            if (!table.contains(dialled) && !placesFor(dialled).isEmpty()) missing << dialled;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    void spotChecks_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("city");
        QTest::newRow("北京") << QStringLiteral("010") << QStringLiteral("北京");
        QTest::newRow("广州") << QStringLiteral("020") << QStringLiteral("广州");
        QTest::newRow("乌鲁木齐") << QStringLiteral("0991") << QStringLiteral("乌鲁木齐");
    }
    void spotChecks() {
        QFETCH(QString, code);
        QFETCH(QString, city);
        // The shipped name may hold more than the city. A missing code gives an empty string,
        // which fails too.
        QVERIFY2(shipped().value(code).contains(city), qPrintable(shipped().value(code)));
    }

    // The operator's own names stay: only codes the database lacks are added.
    void addingTheTableKeepsExistingRows() {
        TestFolder folder;
        folder.exec(QStringLiteral("insert into _AreaNumber(CodeID,Tagname) values('010','京城');"
                                   "insert into _AreaNumber(CodeID,Tagname) values('9999','自定义')"));
        // Only 010 is also in the table, as 9999 lacks the leading 0. So TableSize - 1 codes are
        // missing, and adding them to the two existing rows makes TableSize + 1.
        const QSet<QString> present{QStringLiteral("010"), QStringLiteral("9999")};
        QCOMPARE(NationalAreaCodes::missingCount(present), NationalAreaCodes::TableSize - 1);
        folder.exec(NationalAreaCodes::insertMissing(present));
        QCOMPARE(folder.scalar(QStringLiteral("select count(*) from _AreaNumber")), NationalAreaCodes::TableSize + 1);
        QCOMPARE(folder.text(QStringLiteral("select Tagname from _AreaNumber where CodeID='010'")),
                 QStringLiteral("京城"));
        QCOMPARE(folder.text(QStringLiteral("select Tagname from _AreaNumber where CodeID='0991'")),
                 shipped().value(QStringLiteral("0991")));
        const QMap<QString, QString> table = shipped();
        // With every shipped code present there is nothing to insert, and the statement text must
        // be empty.
        QVERIFY(NationalAreaCodes::insertMissing(QSet<QString>(table.keyBegin(), table.keyEnd())).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAreaTable)
#include "test_area_table.moc"

/*
 * Generates test passengers purely from their index and delivers them three ways: as database
 * rows, as an import file and in memory. Each route takes its passengers from the same generator,
 * so equal indexes give equal people and the results can be compared. The database route opens and
 * commits its own transaction, so it must not be called inside another one.
 */
#include "BenchData.h"

#include "RawSql.h"
#include "sheets/CsvFile.h"
#include "datastore/TADOMain.h"
#include "support/CardIds.h"

#include <QFile>

namespace {

using RawSql::check;
using RawSql::prepare;

const char* const familyNames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
const char* const givenNames[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳"};


} // namespace

namespace BenchData {

// The index must not be negative, as it picks the array entries. For i = 125 the picks are 5, 0
// and 1, giving 陈伟芳; names repeat after 10 * 12 * 12 = 1440 passengers.
Passenger passenger(int i) {
    Passenger p;
    p.seq = QByteArray::number(i + 1);
    p.name = QByteArray(familyNames[i % 10]) + givenNames[(i / 10) % 12] + givenNames[(i / 120) % 12];
    p.cardId = validCardId(i).toLatin1();
    return p;
}

void fillGroup(qint64 groupId, int count, const QString& recordFolder) {
    sqlite3* db = TADOMain::instance().connection().handle();
    check(db, sqlite3_exec(db, "begin", nullptr, nullptr, nullptr));
    RawSql::Stmt insert = prepare(db, "insert into _Customer(Seq,CustomerName,CardID,uGroup,Status,OrderID,Remark) "
                                      "values(?,?,?,?,?,?,?)");
    for (int i = 0; i < count; ++i) {
        const Passenger p = passenger(i);
        // i = 4 gets E100000004; odd rows store an empty string, not NULL.
        const QByteArray order = i % 2 == 0 ? "E" + QByteArray::number(100000000 + i) : QByteArray();
        // SQLite must copy these texts, because p and order are gone before the next round binds
        // new ones.
        sqlite3_bind_text(insert.get(), 1, p.seq.constData(), int(p.seq.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 2, p.name.constData(), int(p.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 3, p.cardId.constData(), int(p.cardId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.get(), 4, groupId);
        sqlite3_bind_int(insert.get(), 5, i % 3);
        sqlite3_bind_text(insert.get(), 6, order.constData(), int(order.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 7, i % 7 == 0 ? "靠窗" : "", -1, SQLITE_STATIC);
        check(db, sqlite3_step(insert.get()));
        sqlite3_reset(insert.get());
        // Multiples of 4 are even, so order is never empty here. The file stays empty, and
        // recordFolder must already end in a separator.
        if (i % 4 == 0) {
            QFile f(recordFolder + QString::fromLatin1(order) + QStringLiteral(".wav"));
            f.open(QIODevice::WriteOnly);
        }
    }
    insert.reset();
    check(db, sqlite3_exec(db, "commit", nullptr, nullptr, nullptr));
}

void writeImportFile(const QString& path, int count) {
    QString text = QStringLiteral("序号,姓名,身份证号\r\n");
    for (int i = 0; i < count; ++i) {
        const Passenger p = passenger(i);
        // Fields are joined without quoting, so no generated value may contain a comma.
        text += QString::fromUtf8(p.seq + ',' + p.name + ',' + p.cardId) + QStringLiteral("\r\n");
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(CsvFile::encode(text));
}

std::vector<Passenger> importRows(int count) {
    std::vector<Passenger> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(passenger(i));
    return rows;
}

} // namespace BenchData

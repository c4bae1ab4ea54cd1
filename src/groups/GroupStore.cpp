/*
 * Builds the statements on _Group as text and runs them through Query. Names and train numbers
 * pass through SqlText::literal, while ids and the dialog's date and stations go in as bare
 * numbers. loadAll feeds the selector and the administration list; both inserts share one column
 * list and supply the values by a select. Only remove opens a transaction itself; the import and
 * the rename wrap insertFields and update in their own.
 */
#include "groups/GroupStore.h"

#include "datastore/Query.h"
#include "datastore/SqlText.h"
#include "datastore/Transaction.h"

namespace GroupStore {
namespace {

const QString insertHead = QStringLiteral("Insert Into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation)");

void run(const QStringList& lines) {
    Query q;
    q.setLines(lines);
    q.execSQL();
}

} // namespace

QString fourDigitDate(const QString& stored) { return (QStringLiteral("0000") + stored).right(4); }

QList<GroupRow> loadAll() {
    QList<GroupRow> rows;
    Query q;
    q.add(QStringLiteral("select * from _Group order by uniqid desc"));
    q.open();
    for (; !q.eof(); q.next()) {
        rows.append({q.fieldAsString(QStringLiteral("Uniqid")).trimmed(), q.fieldAsString(QStringLiteral("GroupName")),
                     q.fieldAsString(QStringLiteral("TrainNumber")),
                     fourDigitDate(q.fieldAsString(QStringLiteral("nDate"))),
                     q.fieldAsString(QStringLiteral("nFromStation")), q.fieldAsString(QStringLiteral("nToStation"))});
    }
    q.close();
    return rows;
}

QString nameOf(qint64 id) {
    Query q;
    q.add(QStringLiteral("select GroupName from _Group where uniqid=") + QString::number(id));
    q.open();
    const QString name = q.eof() ? QString() : q.fieldAsString(QStringLiteral("GroupName")).trimmed();
    q.close();
    return name;
}

qint64 countNamed(const QString& name, qint64 exceptId) {
    QString sql = QStringLiteral("select count(*) from _Group where GroupName=") + SqlText::literal(name);
    // Without this a group that keeps its own name would be counted as its own duplicate.
    if (exceptId != 0)
        sql += QStringLiteral(" and uniqid<>") + QString::number(exceptId);
    Query q;
    q.add(sql);
    q.open();
    // count(*) yields one row even when nothing matches, so no eof check is needed.
    const qint64 n = q.fieldAsInteger(0);
    q.close();
    return n;
}

void insert(const QString& name, const QString& train, const QString& date, int from, int to) {
    // The date is unquoted: 0305 is the number 305, and fourDigitDate puts the zero back on
    // loading. It must not be empty, or two commas meet and the statement fails.
    run({insertHead, QStringLiteral("select"), SqlText::literal(name), QLatin1Char(',') + SqlText::literal(train),
         QLatin1Char(',') + date, QLatin1Char(',') + QString::number(from), QLatin1Char(',') + QString::number(to)});
}

void update(qint64 id, const QString& name, const QString& train, const QString& date, int from, int to) {
    run({QStringLiteral("update _Group set"), QStringLiteral("GroupName=") + SqlText::literal(name),
         QStringLiteral(",TrainNumber=") + SqlText::literal(train), QStringLiteral(",nDate=") + date,
         QStringLiteral(",nFromStation=") + QString::number(from), QStringLiteral(",nToStation=") + QString::number(to),
         QStringLiteral("where uniqid=") + QString::number(id)});
}

void remove(const QList<qint64>& ids) {
    const QString list = SqlText::idList(ids);
    // A group and its passengers are deleted together or not at all.
    Transaction unit;
    run({QStringLiteral("Delete From _Group where Uniqid in (") + list + QLatin1Char(')')});
    run({QStringLiteral("Delete From _Customer where uGroup in (") + list + QLatin1Char(')')});
    // A throw from either delete skips the commit, and the transaction rolls back as unit goes out
    // of scope.
    unit.commit();
}

void insertFields(const QStringList& fields) {
    QStringList lines{insertHead, QStringLiteral("select")};
    // The first field follows select directly, each later one brings its comma; four fields would
    // give four values for five columns.
    for (qsizetype i = 0; i < fields.size(); ++i)
        lines.append((i == 0 ? QString() : QStringLiteral(",")) + SqlText::literal(fields.at(i)));
    run(lines);
}

} // namespace GroupStore

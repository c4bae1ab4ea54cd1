#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// One stored group as the lists show it.
struct GroupRow {
    QString uniqid;      // trimmed text of the key
    QString name;        // as stored; lists show it trimmed
    QString trainNumber; // as stored
    QString date;        // four characters, see fourDigitDate
    QString fromStation;
    QString toStation;
};

// The statements on _Group (and the passengers that go with a group). Errors throw DbError with the engine's text.
namespace GroupStore {

// "0000" + stored date, its rightmost four characters: 305 -> "0305", "" -> "0000", 12345 -> "2345".
QString fourDigitDate(const QString& stored);

// Every group, newest first.
QList<GroupRow> loadAll();

// The stored name of the group, trimmed as the lists show it; empty when there is no such group.
QString nameOf(qint64 id);

// How many groups are named exactly name; exceptId (when not 0) leaves the group being changed out.
qint64 countNamed(const QString& name, qint64 exceptId);

// A group from the dialog: date, from and to are plain digits and enter the statement as numbers.
void insert(const QString& name, const QString& train, const QString& date, int from, int to);
void update(qint64 id, const QString& name, const QString& train, const QString& date, int from, int to);

// Deletes the groups and their passengers together: when either statement fails, neither takes effect, so no
// passenger is ever left without a group.
void remove(const QList<qint64>& ids);

// One imported line: every field enters the statement as a text; a line without exactly five fields fails in the
// engine, as does a date or station the engine cannot turn into a number.
void insertFields(const QStringList& fields);

} // namespace GroupStore

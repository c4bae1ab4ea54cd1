#pragma once
#include <QList>
#include <QString>

#include <vector>

class PassengerModel;
class QWidget;

// A batch's passengers as this seat's own: claimed before dialling so that no other seat dials or books them, booked
// only while still held. On the local file every claim is granted and nothing here changes what the operator sees.
namespace BatchClaims {

// Claims the ticked passengers in one statement. Those another seat holds or has booked are unticked with a note in
// their monitor cell, and the operator is told. Throws DbError.
void claimTicked(PassengerModel& rows, QWidget* owner);
// Ticks up to limit of the rows at candidates (list order), each claimed first where seats share the office server:
// the count the operator keys to the line is the count this seat holds. Claims of other rows end. Returns the rows
// ticked. Throws DbError (then nothing is ticked).
std::vector<int> claimUpTo(PassengerModel& rows, const std::vector<int>& candidates, int limit);
// The call ended: the ticked passengers not keyed yet are free for other seats again. Never throws.
void releaseUnkeyed(PassengerModel& rows, const QList<qint64>& keyed);
// Books ids under order: the ones this seat holds, or can still claim. Returns those it could not book.
QList<qint64> book(const QString& order, const QList<qint64>& ids);
// What the operator is told about passengers a confirmation could not book.
QString lostMessage(const PassengerModel& rows, const QList<qint64>& lost);
// What the operator is told about passengers of this seat's batch another seat took (while this one was away).
QString takenMessage(const PassengerModel& rows, const QList<qint64>& taken);
// Names of the passengers, at most ten and the count.
QString names(const PassengerModel& rows, const QList<qint64>& ids);

} // namespace BatchClaims

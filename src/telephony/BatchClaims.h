#pragma once
#include <QList>
#include <QString>

class PassengerModel;
class QWidget;

// A batch's passengers as this seat's own: claimed before dialling so that no other seat dials or books them, booked
// only while still held. On the local file every claim is granted and nothing here changes what the operator sees.
namespace BatchClaims {

// Claims the ticked passengers in one statement. Those another seat holds or has booked are unticked with a note in
// their monitor cell, and the operator is told. Throws DbError.
void claimTicked(PassengerModel& rows, QWidget* owner);
// The call ended: the ticked passengers not keyed yet are free for other seats again. Never throws.
void releaseUnkeyed(PassengerModel& rows, const QList<qint64>& keyed);
// Books ids under order: the ones this seat holds, or can still claim. Returns those it could not book.
QList<qint64> book(const QString& order, const QList<qint64>& ids);
// What the operator is told about passengers a confirmation could not book.
QString lostMessage(const PassengerModel& rows, const QList<qint64>& lost);

} // namespace BatchClaims

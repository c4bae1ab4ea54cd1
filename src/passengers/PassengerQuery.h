#pragma once
#include <QString>
#include <QStringList>

#include <optional>

// The statement that fills the passenger list.
namespace PassengerQuery {

// The group's Uniqid from the selected group's value; none when the value is empty or not a whole number,
// so nothing but digits ever reaches a statement from it.
std::optional<qint64> groupId(const QString& groupValue);

// The passengers of a group, narrowed by a status ("-1" for all) and by a keyword found in the sequence number,
// name, ID number or order number. The keyword is searched as given, blanks included; % and _ in it keep their
// pattern meaning.
QStringList lines(qint64 groupId, const QString& statusValue, const QString& keyword);

} // namespace PassengerQuery

#pragma once
#include <QList>
#include <QString>

// What the customer is handed when a group is booked: the trip, each order number with its passengers, who is not
// booked yet and who is suspended, and the counts. Read from the store in one go; no widgets.
namespace BookingReport {

struct Passenger {
    QString seq;
    QString name;
    QString cardId;
};
struct Order {
    QString orderId; // empty for passengers marked booked without an order number
    QList<Passenger> passengers;
};
struct Report {
    QString groupName, trainNumber, date, fromStation, toStation;
    QList<Order> orders;        // in order-number order
    QList<Passenger> notBooked; // status 0
    QList<Passenger> suspended; // status 1
    int booked = 0;
};

// The group's report; the trip fields as the group bar shows them.
Report load(qint64 groupId, const QString& groupName, const QString& trainNumber, const QString& date,
            const QString& fromStation, const QString& toStation);

// An ID number shown to people who need not know it whole: the first six (the issuing area) and the last four
// digits stay, the rest become '*'; a short text keeps only its last character.
QString maskId(const QString& cardId);

// One printed line of the report: a kind, and its cells.
struct Line {
    enum Kind { Title, Trip, Heading, Columns, Row, Note, Counts } kind;
    QStringList cells;
};
// The report as lines, ID numbers masked unless fullIds.
QList<Line> lines(const Report& report, bool fullIds);

} // namespace BookingReport

#pragma once
#include <QString>

// A trip's travel date as the booking line takes it: four digits, month and day (MMDD), a day that exists in some
// year (0229 included).
namespace TripDate {

// True for four ASCII digits naming a real month and day.
bool isMonthDay(const QString& mmdd);

// The form a date must take, said to the operator where a date is refused.
QString formText();

}  // namespace TripDate

#pragma once
#include "BenchData.h"

#include <QElapsedTimer>
#include <QString>

class QAbstractItemModel;
class QAbstractItemView;

// The floors the program's own work is measured against: the same work done as directly as the engine and the
// system allow. Each returns the seconds it took.
namespace Floors {

// Seconds since the timer started, to the nanosecond; every figure is taken with it.
inline double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// Steps through the statement with the C API, reading every column, and tests once per row with an order number
// whether folder + order number + ".wav" exists. *rows and *present receive what was found.
double listLoad(const QString& sql, const QString& recordFolder, int* rows, int* present);

// Inserts the rows into the group through one prepared insert in one transaction.
double import(const std::vector<BenchData::Passenger>& rows, qint64 groupId);

// Runs the events a change leaves behind: the view's layout and its repaint.
void settle();

// Prepares and steps one statement that returns no rows.
double statement(const QByteArray& sql);

// Fills a std::vector<bool> of rows flags and resets a bare model of that many rows shown in view, up to the
// repaint that follows; the bare model's cells show shown's texts and colours.
double flagsAndReset(QAbstractItemView& view, int rows, const QAbstractItemModel& shown);

} // namespace Floors

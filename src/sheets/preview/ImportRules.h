#pragma once
#include "sheets/SheetSource.h"
#include "sheets/preview/ImportColumns.h"

#include <QList>
#include <QString>
#include <QStringList>

// What one import (passengers, groups, area codes) makes of a sheet's rows: which columns it takes and, row by row,
// the values it would store and whether it stores them.
namespace Sheets {

enum class Verdict {
    Take,      // stored
    Empty,     // left out: a value the row needs is missing
    Duplicate, // left out unless the operator takes duplicates too
    Unchecked, // fails the check of its ID number: left out, or stored marked, as the operator chooses
    Refused,   // the file cannot be stored as it is (a value the sheet has damaged): nothing is stored
};

struct PlannedRow {
    qint64 number = 0;  // the file's own row
    QStringList values; // one per column of the import, trimmed, as they would be stored
    Verdict verdict = Verdict::Take;
    QString reason; // why the row is not simply stored, in the operator's words
};

class ImportRules {
public:
    virtual ~ImportRules() = default;
    // The import's columns, in the order values are given; with no header row the sheet's columns are taken in
    // this order.
    virtual QList<ColumnRule> columns() const = 0;
    // Reading starts again (another sheet): forget the rows seen.
    virtual void restart() {}
    // One row; cells by the import's columns (a column the sheet lacks is an empty cell).
    virtual PlannedRow plan(qint64 number, const QList<Cell>& cells) = 0;
    // The preview offers the choices about duplicates and IDs that fail their check.
    virtual bool checksIds() const { return false; }
    // What the operator does about refused rows, said after them.
    virtual QString refusedHint() const { return {}; }
};

} // namespace Sheets

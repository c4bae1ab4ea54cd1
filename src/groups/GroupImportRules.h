#pragma once
#include "sheets/preview/ImportRules.h"

// What the group import makes of a sheet's rows: group name, train number, date, boarding and arrival station found by
// their header names, trimmed. A date cell becomes its month and day (MMDD), as do dates written as text
// (2027-03-05, 3月5日); any other date must already be four digits naming a day. A row without a name is left out; a
// row whose date or station numbers cannot be stored is refused with its row.
class GroupImportRules : public Sheets::ImportRules {
public:
    enum Column { Name, Train, Date, From, To };

    QList<Sheets::ColumnRule> columns() const override;
    Sheets::PlannedRow plan(qint64 number, const QList<Sheets::Cell>& cells) override;
    QString refusedHint() const override;

    // The date of a cell as MMDD, or the cell's text when it is no date this import knows.
    static QString monthDay(const Sheets::Cell& cell);
};

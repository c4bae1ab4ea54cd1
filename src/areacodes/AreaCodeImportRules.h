#pragma once
#include "sheets/preview/ImportRules.h"

// What the area-code import makes of a sheet's rows: the code and the place's name found by their header names,
// trimmed, the code kept as the text it is. A code the sheet keeps as a number has lost its leading 0 (010 shown as
// 10): refused with its row. A row without a code or a name is left out.
class AreaCodeImportRules : public Sheets::ImportRules {
public:
    enum Column { Code, Name };

    QList<Sheets::ColumnRule> columns() const override;
    Sheets::PlannedRow plan(qint64 number, const QList<Sheets::Cell>& cells) override;
    QString refusedHint() const override;
};

#pragma once
#include "sheets/preview/ImportReading.h"

#include <QAbstractTableModel>
#include <QStringList>

// The rows of an import's preview as a table: the file's row, the values as they would be stored, and what becomes of
// the row. Rows are added as the file is read.
namespace Sheets {

class PreviewTable : public QAbstractTableModel {
    Q_OBJECT
public:
    PreviewTable(const ImportReading& reading, QStringList labels, QObject* parent = nullptr);

    static constexpr int RowsWhileReading = 1000;

    // The reading has more rows (or started over).
    void follow();
    void setChoices(bool duplicates, bool unchecked);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The last column's text for a row: "导入", or why it is left out.
    static QString outcome(const PlannedRow& row, bool duplicates, bool unchecked);

private:
    const ImportReading& m_reading;
    QStringList m_labels;
    int m_shown = 0;
    bool m_duplicates = false;
    bool m_unchecked = false;
    bool m_refused = false;
};

} // namespace Sheets

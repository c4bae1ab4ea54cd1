/*
 * Presents the rows of an import reading as a table model, with the file's row number first and
 * the outcome last. follow() brings the model up to date with the reading, and m_shown is the row
 * count the views know, which may lag behind the rows read. It must not exceed them, so follow()
 * has to run after the reading starts over and before a view asks for data.
 */
#include "sheets/preview/PreviewTable.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace Sheets {

PreviewTable::PreviewTable(const ImportReading& reading, QStringList labels, QObject* parent)
    : QAbstractTableModel(parent), m_reading(reading), m_labels(std::move(labels)) {}

void PreviewTable::follow() {
    // From the first refused row on nothing of the file is stored: the rows shown so far say so too.
    const bool refused = !m_reading.rowsOf(Verdict::Refused).isEmpty();
    if (refused != m_refused) {
        m_refused = refused;
        if (m_shown > 0) emit dataChanged(index(0, 0), index(m_shown - 1, columnCount() - 1));
    }
    // While the file is read the table grows only to its first rows: the operator sees the start at once, and a view
    // that follows every insertion of 100,000 rows would cost more than the reading. The rest comes at the end.
    const int now = int(m_reading.finished() ? m_reading.rows().size()
                                             : std::min<qsizetype>(m_reading.rows().size(), RowsWhileReading));
    if (now < m_shown) {
        beginResetModel();
        m_shown = now;
        endResetModel();
    } else if (now > m_shown) {
        // Both ends are inclusive: growing from 3 rows to 10 announces rows 3 to 9.
        beginInsertRows({}, m_shown, now - 1);
        m_shown = now;
        endInsertRows();
    }
}

void PreviewTable::setChoices(bool duplicates, bool unchecked) {
    m_duplicates = duplicates;
    m_unchecked = unchecked;
    // Only outcomes and colours depend on the choices; the verdicts stay as planned, so nothing is
    // read again.
    if (m_shown > 0) emit dataChanged(index(0, 0), index(m_shown - 1, columnCount() - 1));
}

int PreviewTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

int PreviewTable::columnCount(const QModelIndex& parent) const {
    // Row number and outcome stand on either side of the labels: with 5 labels there are 7
    // columns, the outcome being column 6.
    return parent.isValid() ? 0 : int(m_labels.size()) + 2;
}

QString PreviewTable::outcome(const PlannedRow& row, bool duplicates, bool unchecked) {
    switch (row.verdict) {
    case Verdict::Take:
        return QStringLiteral("导入");
    case Verdict::Empty:
        return QStringLiteral("不导入：") + row.reason;
    case Verdict::Duplicate:
        return (duplicates ? QStringLiteral("导入（重复）：") : QStringLiteral("不导入（重复）：")) + row.reason;
    case Verdict::Unchecked:
        return (unchecked ? QStringLiteral("导入（标记）：") : QStringLiteral("不导入：")) + row.reason;
    case Verdict::Refused:
        return QStringLiteral("拒绝：") + row.reason;
    }
    // Reached only by a value outside the enum; having no default lets compilers warn of a verdict
    // not handled above.
    return {};
}

QVariant PreviewTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_shown) return {};
    const int last = columnCount() - 1;
    if (role == Qt::DisplayRole) {
        // at() builds the row's strings afresh, so it is called for this role alone; the colour
        // below needs only verdict().
        const PlannedRow row = m_reading.rows().at(index.row());
        if (index.column() == 0) return QString::number(row.number);
        if (index.column() == last)
            return m_refused && row.verdict != Verdict::Refused ? QStringLiteral("不导入：文件中有不能导入的行")
                                                                : outcome(row, m_duplicates, m_unchecked);
        // Column 1 shows value 0. A row with fewer values than there are labels shows blanks in
        // the rest.
        const int v = index.column() - 1;
        return v < row.values.size() ? row.values.at(v) : QString();
    }
    const Verdict verdict = m_reading.rows().verdict(index.row());
    if (role == Qt::ForegroundRole && verdict != Verdict::Take) {
        const bool stored =
            (verdict == Verdict::Duplicate && m_duplicates) || (verdict == Verdict::Unchecked && m_unchecked);
        if (verdict == Verdict::Refused) return QBrush(QColor(190, 0, 0));
        return QBrush(stored ? QColor(170, 90, 0) : QColor(120, 120, 120));
    }
    return {};
}

QVariant PreviewTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("行");
    if (section == columnCount() - 1) return QStringLiteral("结果");
    return m_labels.value(section - 1);
}

} // namespace Sheets

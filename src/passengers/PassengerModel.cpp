#include "passengers/PassengerModel.h"

#include "passengers/CardId.h"

#include "common/Icons.h"

#include <algorithm>
#include <numeric>

// Stored by status code, so that data() can use a row's icon number directly as the index.
PassengerModel::PassengerModel(QObject* parent) : QAbstractTableModel(parent) {
    for (int s = 0; s < 3; ++s)
        m_statusIcons[size_t(s)] = Icons::status(s);
}

QString PassengerModel::statusText(int status) {
    switch (status) {
    case 0: return QStringLiteral("未处理");
    case 1: return QStringLiteral("挂起");
    case 2: return QStringLiteral("已订票");
    default: return {};
    }
}

QColor PassengerModel::SetFillColor(int index) {
    static const QColor colours[6] = {{240, 255, 240}, {255, 255, 240}, {255, 240, 240},
                                      {240, 255, 255}, {240, 240, 255}, {255, 240, 255}};
    // Row 7 gets colour 1, as 7 % 6 = 1. The index must not be negative, since the remainder would
    // then be negative too.
    return colours[index % 6];
}

const QStringList& PassengerModel::columnTitles() {
    static const QStringList titles = {QStringLiteral("状态"),   QStringLiteral("序号"), QStringLiteral("姓名"),
                                       QStringLiteral("身份证号"), QStringLiteral("录音"), QStringLiteral("订单号"),
                                       QStringLiteral("备注"),   QStringLiteral("监控")};
    return titles;
}

void PassengerModel::setRows(PassengerRows rows) {
    beginResetModel();
    m_rows = std::move(rows);
    // Needed even when the new list is as long as the old one: rowOfUniqid() notices a stale order
    // only by its size. The held set stays, because it goes by Uniqid and not by position.
    forgetPositions();
    endResetModel();
}

void PassengerModel::setRows(const std::vector<PassengerRow>& rows) {
    PassengerRows packed;
    packed.reserve(int(rows.size()));
    for (const PassengerRow& r : rows)
        packed.append(r);
    setRows(std::move(packed));
}

void PassengerModel::clear() { setRows(PassengerRows()); }

// Binary search over row positions sorted by Uniqid. With Uniqids 30, 10, 20 in rows 0 to 2 the
// order is 1, 2, 0, and a search for 20 stops at the second entry, row 2.
int PassengerModel::rowOfUniqid(qint64 id) const {
    // A dropped order has size 0, which differs from count() unless the list is empty; in that
    // case the search finds nothing and returns -1.
    if (m_byUniqid.size() != size_t(count())) {
        m_byUniqid.resize(size_t(count()));
        std::iota(m_byUniqid.begin(), m_byUniqid.end(), 0);
        // The stable sort keeps rows with equal Uniqids in list order, so lower_bound() lands on
        // the first of them.
        std::stable_sort(m_byUniqid.begin(), m_byUniqid.end(),
                         [this](int a, int b) { return m_rows.uniqid(a) < m_rows.uniqid(b); });
    }
    const auto it = std::lower_bound(m_byUniqid.begin(), m_byUniqid.end(), id,
                                     [this](int position, qint64 key) { return m_rows.uniqid(position) < key; });
    return it != m_byUniqid.end() && m_rows.uniqid(*it) == id ? *it : -1;
}

void PassengerModel::rowChanged(int i) { rowsChanged(i, i); }
// Covers all columns even for a tick, because ticking changes the text colour of every cell in the
// row.
void PassengerModel::rowsChanged(int first, int last) {
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void PassengerModel::setSubItem(int i, int sub, const QString& text) {
    // A changed Uniqid upsets the sorted order without changing the row count, so the size test
    // would not catch it.
    if (sub == PassengerRow::Uniqid)
        forgetPositions();
    m_rows.setText(i, sub, text);
    rowChanged(i);
}

void PassengerModel::setStatus(int i, int status) {
    // An unknown code gets an empty caption and icon -1, for which data() returns no icon.
    setCaption(i, statusText(status), (status >= 0 && status <= 2) ? status : -1);
}

void PassengerModel::setCaption(int i, const QString& caption, int icon) {
    m_rows.setCaption(i, caption);
    m_rows.setStatusIcon(i, icon);
    rowChanged(i);
}

void PassengerModel::setTicked(int i, bool ticked) {
    // Only ticking is refused, and without a notice as nothing changes; a held row can still be
    // unticked.
    if (ticked && isHeldElsewhere(i))
        return;
    m_rows.setTicked(i, ticked);
    rowChanged(i);
}

void PassengerModel::setAllTicked(bool ticked) {
    if (count() == 0)
        return;
    // A held row is not skipped here: ticking all leaves it unticked even if it was ticked before.
    for (int i = 0; i < count(); ++i)
        m_rows.setTicked(i, ticked && !isHeldElsewhere(i));
    rowsChanged(0, count() - 1);
}

std::vector<int> PassengerModel::tickedRows() const {
    std::vector<int> out;
    for (int i = 0; i < count(); ++i)
        if (m_rows.ticked(i))
            out.push_back(i);
    return out;
}

void PassengerModel::removeRowsAt(std::vector<int> positions) {
    // From the highest down, so that removing one run leaves the positions still to come valid.
    // Sorting also brings duplicates together, which std::unique relies on.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    positions.erase(std::remove_if(positions.begin(), positions.end(), [this](int p) { return p < 0 || p >= count(); }),
                    positions.end());
    if (!positions.empty())
        forgetPositions();
    // Adjacent positions go in one removal, so deleting a whole selection is not quadratic.
    size_t i = 0;
    // In a list of 7 rows, the positions 2, 5, 3, 3, 9 are down to 5, 3, 2 here: row 5 goes alone,
    // then rows 2 to 3 together.
    while (i < positions.size()) {
        const int last = positions[i];
        int first = last;
        while (i + 1 < positions.size() && positions[i + 1] == first - 1)
            first = positions[++i];
        ++i;
        // Both ends are inclusive, and the rows may change only between the begin and end calls,
        // or attached views would lose track of their indexes.
        beginRemoveRows({}, first, last);
        m_rows.remove(first, last);
        endRemoveRows();
    }
}

void PassengerModel::setTickedRows(const std::vector<int>& positions, bool ticked) {
    RowChange change;
    change.ticked = ticked;
    changeRows(positions, change);
}

void PassengerModel::changeRows(const std::vector<int>& positions, const RowChange& change) {
    std::vector<int> rows;
    rows.reserve(positions.size());
    // When the change ticks, a held row is left out altogether and gets no status, order number or
    // recording flag either. A change that unticks or leaves ticks alone reaches held rows like
    // the others.
    const bool ticking = change.ticked.value_or(false);
    for (int p : positions)
        if (p >= 0 && p < count() && !(ticking && isHeldElsewhere(p)))
            rows.push_back(p);
    if (rows.empty())
        return;
    if (change.status) {
        const int status = *change.status;
        const QString caption = statusText(status);
        const int icon = (status >= 0 && status <= 2) ? status : -1;
        for (int p : rows) {
            m_rows.setCaption(p, caption);
            m_rows.setStatusIcon(p, icon);
        }
    }
    if (change.ticked)
        for (int p : rows)
            m_rows.setTicked(p, *change.ticked);
    if (change.orderId)
        m_rows.setText(rows, PassengerRow::OrderID, *change.orderId);
    if (change.recording)
        m_rows.setText(rows, PassengerRow::Recording, *change.recording);
    // Positions may come in any order: 4, 90, 12 give one notice for rows 4 to 90, the untouched
    // ones between included. Both iterators can be read because an empty rows has already
    // returned.
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
    rowsChanged(*low, *high);
}

// A valid parent is a cell, and cells have no children in a table, hence 0 here and in
// columnCount().
int PassengerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }
int PassengerModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 8; }

QVariant PassengerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const int i = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (col == 0 && isKeyed(i) && m_rows.statusIcon(i) != 2) return KeyedCaption;
        return col == 0 ? m_rows.caption(i) : m_rows.text(i, col - 1);
    case Qt::DecorationRole: {
        const int icon = m_rows.statusIcon(i);
        if (col == 0 && icon >= 0 && icon < 3)
            return m_statusIcons[size_t(icon)];
        return {};
    }
    case Qt::CheckStateRole:
        if (col == 0)
            return m_rows.ticked(i) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (m_rows.ticked(i))
            return QColor(255, 0, 0);
        return {};
    case Qt::BackgroundRole:
        // A number the booking service would refuse shows before the call, not as a failed booking after it.
        if (col == PassengerRow::CardID + 1 && !CardId::problem(m_rows.text(i, PassengerRow::CardID)).isEmpty())
            return CardIdProblemColor;
        return SetFillColor(index.row());
    case Qt::ToolTipRole:
        if (col == PassengerRow::CardID + 1) {
            const QString why = CardId::problem(m_rows.text(i, PassengerRow::CardID));
            if (!why.isEmpty()) return why;
        }
        if (col == 0 && isKeyed(i))
            return QStringLiteral("这位乘客的号码已在一次没有确认订单号的通话中拨出，铁路可能已为其订票：请先听该通话的录音核实，"
                                  "再输入听到的订单号，或设为未订票。");
        return {};
    default: return {};
    }
}

bool PassengerModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Goes through setTicked(), so the rule about held rows applies to clicks in the view as well.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags PassengerModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Without this flag the view does not let the operator toggle the box of a held row;
    // setTicked() enforces the same rule for callers in code.
    if (index.column() == 0 && !isHeldElsewhere(index.row()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PassengerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= 8)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitles().at(section);
    // Section 4 is the recording column, which carries an icon beside its title.
    if (role == Qt::DecorationRole && section == 4)
        return Icons::recordingHeader();
    return {};
}

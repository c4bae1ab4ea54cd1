#include "passengers/PassengerModel.h"

#include "common/Icons.h"

#include <algorithm>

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
    return colours[index % 6];
}

const QStringList& PassengerModel::columnTitles() {
    static const QStringList titles = {QStringLiteral("状态"),   QStringLiteral("序号"), QStringLiteral("姓名"),
                                       QStringLiteral("身份证号"), QStringLiteral("录音"), QStringLiteral("订单号"),
                                       QStringLiteral("备注"),   QStringLiteral("监控")};
    return titles;
}

void PassengerModel::setRows(std::vector<PassengerRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void PassengerModel::clear() { setRows({}); }

int PassengerModel::rowOfUniqid(qint64 id) const {
    const QString key = QString::number(id);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].sub[PassengerRow::Uniqid] == key)
            return int(i);
    return -1;
}

void PassengerModel::rowChanged(int i) { emit dataChanged(index(i, 0), index(i, columnCount() - 1)); }

void PassengerModel::setSubItem(int i, int sub, const QString& text) {
    m_rows.at(size_t(i)).sub[size_t(sub)] = text;
    rowChanged(i);
}

void PassengerModel::setStatus(int i, int status) {
    setCaption(i, statusText(status), (status >= 0 && status <= 2) ? status : -1);
}

void PassengerModel::setCaption(int i, const QString& caption, int icon) {
    PassengerRow& r = m_rows.at(size_t(i));
    r.caption = caption;
    r.statusIcon = icon;
    rowChanged(i);
}

void PassengerModel::setTicked(int i, bool ticked) {
    m_rows.at(size_t(i)).ticked = ticked;
    rowChanged(i);
}

void PassengerModel::setAllTicked(bool ticked) {
    if (m_rows.empty())
        return;
    for (PassengerRow& r : m_rows)
        r.ticked = ticked;
    emit dataChanged(index(0, 0), index(count() - 1, columnCount() - 1));
}

std::vector<int> PassengerModel::tickedRows() const {
    std::vector<int> out;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].ticked)
            out.push_back(int(i));
    return out;
}

void PassengerModel::removeRowsAt(std::vector<int> positions) {
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    positions.erase(std::remove_if(positions.begin(), positions.end(), [this](int p) { return p < 0 || p >= count(); }),
                    positions.end());
    // Adjacent positions go in one removal, so deleting a whole selection is not quadratic.
    size_t i = 0;
    while (i < positions.size()) {
        const int last = positions[i];
        int first = last;
        while (i + 1 < positions.size() && positions[i + 1] == first - 1)
            first = positions[++i];
        ++i;
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
}

void PassengerModel::setTickedRows(const std::vector<int>& positions, bool ticked) {
    changeRows(positions, [ticked](PassengerRow& r) { r.ticked = ticked; });
}

void PassengerModel::changeRows(const std::vector<int>& positions, const std::function<void(PassengerRow&)>& change) {
    int low = count(), high = -1;
    for (int p : positions) {
        if (p < 0 || p >= count())
            continue;
        change(m_rows[size_t(p)]);
        low = std::min(low, p);
        high = std::max(high, p);
    }
    if (high >= 0)
        emit dataChanged(index(low, 0), index(high, columnCount() - 1));
}

int PassengerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }
int PassengerModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 8; }

QVariant PassengerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const PassengerRow& r = m_rows[size_t(index.row())];
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole: return col == 0 ? r.caption : r.sub[size_t(col - 1)];
    case Qt::DecorationRole:
        if (col == 0 && r.statusIcon >= 0 && r.statusIcon < 3)
            return m_statusIcons[size_t(r.statusIcon)];
        return {};
    case Qt::CheckStateRole:
        if (col == 0)
            return r.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (r.ticked)
            return QColor(255, 0, 0);
        return {};
    case Qt::BackgroundRole: return SetFillColor(index.row());
    default: return {};
    }
}

bool PassengerModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags PassengerModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant PassengerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= 8)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitles().at(section);
    if (role == Qt::DecorationRole && section == 4)
        return Icons::recordingHeader();
    return {};
}

#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QString>

#include <array>
#include <functional>
#include <vector>

// One row of the passenger list: caption (status text) with its status icon, eight sub-items by fixed position,
// and the tick. Sub-item 7 holds the passenger's Uniqid and is never shown.
struct PassengerRow {
    enum Sub { Seq = 0, Name = 1, CardID = 2, Recording = 3, OrderID = 4, Remark = 5, Monitor = 6, Uniqid = 7 };
    QString caption;
    int statusIcon = -1; // -1: none
    std::array<QString, 8> sub;
    bool ticked = false;
};

// The list's rows: the one interface through which other rooms read and change passengers in place.
// Column 0 shows the caption and the tick box; columns 1..7 show sub-items 0..6.
class PassengerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PassengerModel(QObject* parent = nullptr);

    static QString statusText(int status); // "未处理" / "挂起" / "已订票", else ""
    static QColor SetFillColor(int index);  // background of the row at index (six-colour cycle)

    // Whole-list replacement (the list's reload).
    void setRows(std::vector<PassengerRow> rows);
    void clear();

    int count() const { return int(m_rows.size()); }
    const PassengerRow& row(int i) const { return m_rows.at(size_t(i)); }
    QString subItem(int i, int sub) const { return m_rows.at(size_t(i)).sub[size_t(sub)]; }
    qint64 uniqid(int i) const { return subItem(i, PassengerRow::Uniqid).toLongLong(); }
    // Position of the row with this Uniqid, -1 when it is not in the list.
    int rowOfUniqid(qint64 id) const;

    void setSubItem(int i, int sub, const QString& text);
    void setStatus(int i, int status); // caption and icon from a status code
    void setCaption(int i, const QString& caption, int icon);
    bool isTicked(int i) const { return m_rows.at(size_t(i)).ticked; }
    void setTicked(int i, bool ticked);
    void setAllTicked(bool ticked);
    std::vector<int> tickedRows() const;
    void removeRowsAt(std::vector<int> positions);

    // Changes many rows at once (ticks, statuses) with one repaint of the span they cover: a list of 100,000
    // passengers stays quick to tick or re-status as a whole.
    void setTickedRows(const std::vector<int>& positions, bool ticked);
    void changeRows(const std::vector<int>& positions, const std::function<void(PassengerRow&)>& change);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static const QStringList& columnTitles(); // "状态", "序号", … "监控"

private:
    void rowChanged(int i);
    std::vector<PassengerRow> m_rows;
    std::array<QIcon, 3> m_statusIcons;
};

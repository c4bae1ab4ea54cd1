#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QString>

#include "datastore/SeatClaims.h"
#include "passengers/PassengerRows.h"

#include <optional>
#include <vector>

// The list's rows: the one interface through which other rooms read and change passengers in place.
// Column 0 shows the caption and the tick box; columns 1..7 show sub-items 0..6.
class PassengerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PassengerModel(QObject* parent = nullptr);

    static QString statusText(int status); // "未处理" / "挂起" / "已订票", else ""
    static QColor SetFillColor(int index);  // background of the row at index (six-colour cycle)
    // Background of an ID cell whose number fails CardId::problem; its tooltip says why.
    static inline const QColor CardIdProblemColor{255, 190, 120};

    // Whole-list replacement (the list's reload).
    void setRows(PassengerRows rows);
    void setRows(const std::vector<PassengerRow>& rows);
    void clear();

    int count() const { return m_rows.count(); }
    PassengerRow row(int i) const { return m_rows.row(i); }
    const QString& caption(int i) const { return m_rows.caption(i); }
    int statusIcon(int i) const { return m_rows.statusIcon(i); }
    QString subItem(int i, int sub) const { return m_rows.text(i, sub); }
    qint64 uniqid(int i) const { return m_rows.uniqid(i); }
    // Position of the first row with this Uniqid, -1 when it is not in the list.
    int rowOfUniqid(qint64 id) const;
    // The same, looked at first at hint (where the row was seen last): a list that has not moved since is not
    // searched.
    int rowOfUniqid(qint64 id, int hint) const {
        return hint >= 0 && hint < count() && uniqid(hint) == id ? hint : rowOfUniqid(id);
    }

    void setSubItem(int i, int sub, const QString& text);
    void setStatus(int i, int status); // caption and icon from a status code
    void setCaption(int i, const QString& caption, int icon);
    bool isTicked(int i) const { return m_rows.ticked(i); }
    void setTicked(int i, bool ticked);
    void setAllTicked(bool ticked);
    std::vector<int> tickedRows() const;
    void removeRowsAt(std::vector<int> positions);

    // What a change of many rows sets on each of them; the parts left unset stay as they are.
    struct RowChange {
        std::optional<int> status; // caption and icon from a status code
        std::optional<bool> ticked;
        std::optional<QString> orderId;
        std::optional<QString> recording;
    };
    // Changes many rows at once (ticks, statuses) with one repaint of the span they cover: a list of 100,000
    // passengers stays quick to tick or re-status as a whole.
    void setTickedRows(const std::vector<int>& positions, bool ticked);
    void changeRows(const std::vector<int>& positions, const RowChange& change);

    // Passengers another seat is dialling (office server): their monitor cell names the seat, and they cannot be
    // ticked here. Replaces the previous set; rows no longer held get their monitor cell cleared.
    void setHeldElsewhere(const QHash<qint64, QString>& seats);
    bool isHeldElsewhere(int i) const { return !m_held.isEmpty() && m_held.contains(uniqid(i)); }
    static QString heldText(const QString& seat); // the monitor cell of a row another seat holds

    // Passengers keyed on a call whose order number was never confirmed: the railway may have booked them. The status
    // column reads "已拨未确认" for them and their monitor cell the seat and time of the call. Replaces the previous
    // set; rows no longer keyed get their monitor cell cleared.
    void setKeyed(const QHash<qint64, SeatClaims::Keyed>& keyed);
    // One passenger keyed now (mark) or no longer (std::nullopt).
    void setKeyedRow(qint64 id, const std::optional<SeatClaims::Keyed>& mark);
    bool isKeyed(int i) const { return !m_keyed.isEmpty() && m_keyed.contains(uniqid(i)); }
    const SeatClaims::Keyed* keyedMark(int i) const;
    static QString keyedText(const SeatClaims::Keyed& mark); // "已拨未确认 <time>（座席 <seat>）"
    static inline const QString KeyedCaption = QStringLiteral("已拨未确认");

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
    void rowsChanged(int first, int last);
    void forgetPositions() { m_byUniqid.clear(); }

    PassengerRows m_rows;
    std::array<QIcon, 3> m_statusIcons;
    // Positions ordered by Uniqid, built when first asked for and dropped whenever positions move: finding each of
    // 100,000 ticked passengers by a scan of the list would be quadratic.
    mutable std::vector<int> m_byUniqid;
    QHash<qint64, QString> m_held; // Uniqid -> the seat that holds it
    QHash<qint64, SeatClaims::Keyed> m_keyed;
};

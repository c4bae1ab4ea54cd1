// The passengers another seat holds, and those keyed on a call never confirmed, as the list shows them.
#include "passengers/PassengerModel.h"

// Serves both to write the cell and to recognise it later: setHeldElsewhere() clears a cell only
// if it still holds exactly this text.
QString PassengerModel::heldText(const QString& seat) { return QStringLiteral("座席 %1 正在拨").arg(seat); }

// seats is the complete new set, not an addition. The old set is put aside to find the holds that
// ended; their cells are cleared unless other text has replaced the hold since. A passenger
// passing from seat 3 to seat 5 is skipped by the first loop and overwritten by the second.
void PassengerModel::setHeldElsewhere(const QHash<qint64, QString>& seats) {
    const QHash<qint64, QString> before = std::exchange(m_held, seats);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const int r = rowOfUniqid(it.key());
        if (r >= 0 && !m_held.contains(it.key()) && subItem(r, PassengerRow::Monitor) == heldText(it.value()))
            setSubItem(r, PassengerRow::Monitor, QString());
    }
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        const int r = rowOfUniqid(it.key());
        if (r < 0)
            continue;
        // Another seat's passenger must not stay ticked for dialling here. The tick is not
        // restored when the hold ends.
        m_rows.setTicked(r, false);
        setSubItem(r, PassengerRow::Monitor, heldText(it.value()));
    }
}

QString PassengerModel::keyedText(const SeatClaims::Keyed& mark) {
    QString text = KeyedCaption + QLatin1Char(' ') + mark.at;
    if (!mark.seat.isEmpty())
        text += QStringLiteral("（座席 %1）").arg(mark.seat);
    return text;
}

// Null when the passenger is not keyed. The pointer leads into m_keyed, so do not keep it across
// setKeyed() or setKeyedRow().
const SeatClaims::Keyed* PassengerModel::keyedMark(int i) const {
    const auto it = m_keyed.constFind(uniqid(i));
    return it == m_keyed.cend() ? nullptr : &*it;
}

// Replaces the whole set in the same two passes as setHeldElsewhere(), but leaves the ticks alone.
void PassengerModel::setKeyed(const QHash<qint64, SeatClaims::Keyed>& keyed) {
    const QHash<qint64, SeatClaims::Keyed> before = std::exchange(m_keyed, keyed);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const int r = rowOfUniqid(it.key());
        if (r >= 0 && !m_keyed.contains(it.key()) && subItem(r, PassengerRow::Monitor) == keyedText(it.value()))
            setSubItem(r, PassengerRow::Monitor, QString());
    }
    for (auto it = m_keyed.cbegin(); it != m_keyed.cend(); ++it)
        if (const int r = rowOfUniqid(it.key()); r >= 0)
            setSubItem(r, PassengerRow::Monitor, keyedText(it.value()));
}

void PassengerModel::setKeyedRow(qint64 id, const std::optional<SeatClaims::Keyed>& mark) {
    if (mark) {
        m_keyed.insert(id, *mark);
        // Unlike setKeyed(), this does not write the mark's text into the Monitor cell.
        if (const int r = rowOfUniqid(id); r >= 0) rowChanged(r);
        return;
    }
    // Not keyed: nothing to find (a confirmation ends the marks of all its passengers, mostly none).
    const auto it = m_keyed.constFind(id);
    if (it == m_keyed.cend()) return;
    // Built before the erase, which invalidates the iterator. Text other than this in the cell is
    // kept.
    const QString shown = keyedText(*it);
    m_keyed.erase(it);
    const int r = rowOfUniqid(id);
    if (r < 0) return;
    if (subItem(r, PassengerRow::Monitor) == shown)
        setSubItem(r, PassengerRow::Monitor, QString());
    else
        rowChanged(r);
}

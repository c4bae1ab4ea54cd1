// The passengers another seat holds, as the list shows them.
#include "passengers/PassengerModel.h"

QString PassengerModel::heldText(const QString& seat) { return QStringLiteral("座席 %1 正在拨").arg(seat); }

void PassengerModel::setHeldElsewhere(const QHash<qint64, QString>& seats) {
    // The old set is kept aside because the clearing below must know which rows dropped out of it
    // and which seat each one named.
    const QHash<qint64, QString> before = std::exchange(m_held, seats);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const int r = rowOfUniqid(it.key());
        // Clears a cell only while it still reads exactly as the hold wrote it; other text put
        // there since stays.
        if (r >= 0 && !m_held.contains(it.key()) && subItem(r, PassengerRow::Monitor) == heldText(it.value()))
            setSubItem(r, PassengerRow::Monitor, QString());
    }
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        const int r = rowOfUniqid(it.key());
        if (r < 0)
            continue;
        // Set in m_rows directly, without a notice: the setSubItem() that follows announces the
        // whole row.
        m_rows.setTicked(r, false);
        setSubItem(r, PassengerRow::Monitor, heldText(it.value()));
    }
}

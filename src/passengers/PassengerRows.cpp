#include "passengers/PassengerRows.h"

#include <algorithm>
#include <cstring>

namespace {

// Space left behind by changed texts is reclaimed once it is both this large and more than the texts in use.
constexpr qsizetype CompactAbove = 64 * 1024;
// The largest end a 16-bit field can hold. It applies to the sum of a row's seven texts: 65,535
// bytes still fit the shared buffer, 65,536 do not.
constexpr qsizetype NarrowLimit = 0xFFFF;

} // namespace

void PassengerRows::clear() {
    m_rows.clear();
    m_rows.squeeze();
    m_text.clear();
    m_text.squeeze();
    m_unused = 0;
    m_wide.clear();
    // Index 0 is the empty caption. The table may be reset only together with the rows, whose
    // caption numbers point into it.
    m_captions = QStringList{QString()};
}

quint16 PassengerRows::captionIndex(const QString& caption) {
    const qsizetype found = m_captions.indexOf(caption);
    if (found >= 0)
        return quint16(found);
    // With 65,536 entries the last index is 65,535, the highest a row can store.
    if (m_captions.size() > 0xFFFF) {
        // Only the status texts are captions in practice; should arbitrary ones ever fill the table, keep those in use.
        QStringList used{QString()};
        // Each row is renumbered while the old table is still there to look its caption up. Rows
        // captioned A, B, A get 1, 2, 1, with 0 left for the empty caption.
        for (Packed& r : m_rows) {
            const QString& c = m_captions.at(r.caption);
            qsizetype at = used.indexOf(c);
            if (at < 0) {
                at = used.size();
                used.append(c);
            }
            r.caption = quint16(at);
        }
        m_captions = used;
        return captionIndex(caption);
    }
    m_captions.append(caption);
    return quint16(m_captions.size() - 1);
}

// Points the row at a fresh copy of its texts. Bytes it used before are not counted here;
// replaceText() does that first.
void PassengerRows::writeTexts(Packed& row, const RowTexts& utf8) {
    qsizetype total = 0;
    for (const QByteArrayView& t : utf8)
        total += t.size();
    if (total > NarrowLimit) {
        std::array<QByteArray, Texts> whole;
        for (int s = 0; s < Texts; ++s)
            whole[size_t(s)] = utf8[size_t(s)].toByteArray();
        m_wide.push_back(std::move(whole));
        // For a wide row this is an index into m_wide, not a byte offset, and the ends go unused.
        // Only clear() removes entries there, so the indexes stay valid.
        row.at = quint32(m_wide.size() - 1);
        row.wide = true;
        return;
    }
    // Taken before anything is appended. Texts of 3, 6 and 0 bytes then give ends 3, 9 and 9.
    row.at = quint32(m_text.size());
    row.wide = false;
    quint16 end = 0;
    for (int s = 0; s < Texts; ++s) {
        m_text.append(utf8[size_t(s)]);
        end = quint16(end + utf8[size_t(s)].size());
        row.end[s] = end;
    }
}

void PassengerRows::append(const RowTexts& utf8, qint64 uniqid, const QString& caption, int statusIcon, bool ticked) {
    Packed r{};
    r.uniqid = uniqid;
    r.caption = captionIndex(caption);
    r.icon = qint8(statusIcon);
    r.ticked = ticked;
    writeTexts(r, utf8);
    m_rows.append(r);
}

void PassengerRows::append(const PassengerRow& row) {
    // Owns the encoded bytes until the other append() has copied them; the views alone would
    // dangle.
    std::array<QByteArray, Texts> bytes;
    RowTexts views;
    for (int s = 0; s < Texts; ++s) {
        bytes[size_t(s)] = row.sub[size_t(s)].toUtf8();
        views[size_t(s)] = bytes[size_t(s)];
    }
    append(views, row.sub[PassengerRow::Uniqid].toLongLong(), row.caption, row.statusIcon, row.ticked);
}

PassengerRow PassengerRows::row(int i) const {
    PassengerRow r;
    r.caption = caption(i);
    r.statusIcon = statusIcon(i);
    r.ticked = ticked(i);
    for (int s = 0; s <= PassengerRow::Uniqid; ++s)
        r.sub[size_t(s)] = text(i, s);
    return r;
}

QByteArrayView PassengerRows::utf8(int i, int sub) const {
    const Packed& r = m_rows[i];
    if (r.wide)
        return m_wide[r.at][size_t(sub)];
    // A text starts where the previous one ends: with ends 3, 9, 9, sub-item 1 is the six bytes
    // from 3 and sub-item 2 is empty.
    const quint16 start = sub == 0 ? 0 : r.end[sub - 1];
    return QByteArrayView(m_text.constData() + r.at + start, r.end[sub] - start);
}

QString PassengerRows::text(int i, int sub) const {
    if (sub == PassengerRow::Uniqid)
        return QString::number(uniqid(i));
    return QString::fromUtf8(utf8(i, sub));
}

void PassengerRows::setText(int i, int sub, const QString& text) {
    if (sub == PassengerRow::Uniqid) {
        m_rows[i].uniqid = text.toLongLong();
        return;
    }
    replaceText(i, sub, text.toUtf8());
}

void PassengerRows::setText(const std::vector<int>& rows, int sub, const QString& text) {
    if (sub == PassengerRow::Uniqid) {
        for (int i : rows)
            m_rows[i].uniqid = text.toLongLong();
        return;
    }
    // Encoded once for all the rows.
    const QByteArray utf8 = text.toUtf8();
    for (int i : rows)
        replaceText(i, sub, utf8);
}

void PassengerRows::replaceText(int i, int sub, QByteArrayView changed) {
    Packed& r = m_rows[i];
    const QByteArrayView current = utf8(i, sub);
    // An empty view may have no data at all, which memcmp must not be given.
    if (current.size() == changed.size() &&
        (changed.isEmpty() || std::memcmp(current.data(), changed.data(), size_t(changed.size())) == 0))
        return;
    if (!r.wide && r.end[Texts - 1] - current.size() + changed.size() <= NarrowLimit) {
        // Copied to the buffer's end in three pieces, the texts before sub, the new one and those after it: the row
        // is rewritten with three copies rather than a text at a time (a confirmation rewrites 100,000 rows).
        const qsizetype from = r.at, before = sub == 0 ? 0 : r.end[sub - 1], after = r.end[sub],
                        rowEnd = r.end[Texts - 1];
        const qsizetype at = m_text.size(), total = rowEnd - current.size() + changed.size();
        if (at + total > m_text.capacity())
            m_text.reserve(std::max(2 * m_text.capacity(), at + total));
        m_text.resize(at + total); // may move the buffer: only offsets into it are held
        char* text = m_text.data();
        std::memcpy(text + at, text + from, size_t(before));
        if (!changed.isEmpty())
            std::memcpy(text + at + before, changed.data(), size_t(changed.size()));
        std::memcpy(text + at + before + changed.size(), text + from + after, size_t(rowEnd - after));
        const qsizetype delta = changed.size() - current.size();
        for (int s = sub; s < Texts; ++s)
            r.end[s] = quint16(r.end[s] + delta);
        r.at = quint32(at);
        m_unused += rowEnd;
        if (m_unused > CompactAbove && m_unused > m_text.size() - m_unused)
            compact();
        return;
    }
    // The row's texts are gathered first: writing them at the end may move the buffer they are read from.
    m_scratch.resize(0);
    std::array<qsizetype, Texts + 1> starts{};
    for (int s = 0; s < Texts; ++s) {
        starts[size_t(s)] = m_scratch.size();
        m_scratch.append(s == sub ? changed : utf8(i, s));
    }
    starts[Texts] = m_scratch.size();
    RowTexts views;
    for (int s = 0; s < Texts; ++s)
        views[size_t(s)] =
            QByteArrayView(m_scratch.constData() + starts[size_t(s)], starts[size_t(s) + 1] - starts[size_t(s)]);
    if (!r.wide)
        m_unused += r.end[Texts - 1];
    writeTexts(r, views);
    if (m_unused > CompactAbove && m_unused > m_text.size() - m_unused)
        compact();
}

void PassengerRows::setCaption(int i, const QString& caption) { m_rows[i].caption = captionIndex(caption); }

void PassengerRows::remove(int first, int last) {
    // Both ends are included, and the lengths must be read before the records go.
    for (int i = first; i <= last; ++i)
        if (!m_rows[i].wide)
            m_unused += m_rows[i].end[Texts - 1];
    m_rows.remove(first, last - first + 1);
    if (m_unused > CompactAbove && m_unused > m_text.size() - m_unused)
        compact();
}

void PassengerRows::compact() {
    QByteArray kept;
    kept.reserve(m_text.size() - m_unused);
    for (Packed& r : m_rows) {
        // A wide row has no bytes in the buffer, and its index must not be changed.
        if (r.wide)
            continue;
        const quint32 at = quint32(kept.size());
        // Copied from the old start before that is replaced. The ends count from the start, so
        // they need no change.
        kept.append(m_text.constData() + r.at, r.end[Texts - 1]);
        r.at = at;
    }
    m_text = kept;
    m_unused = 0;
}

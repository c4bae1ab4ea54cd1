/*
 * Packs planned rows into large strings and unpacks them on demand. append() writes a head
 * character, the lengths of the values and of the reason, then their texts; at() reads them back
 * in that same order, so the two must change together. Copies and selections share one store,
 * which detach() separates before a row is added.
 */
#include "sheets/preview/PlannedRows.h"

#include <QVarLengthArray>

namespace Sheets {

namespace {
constexpr qsizetype ChunkChars = 64 * 1024;
// The verdict in the low bits of a row's first character, the number of values above them.
constexpr int VerdictBits = 3;
constexpr qsizetype MaxValues = 0xFFFF >> VerdictBits;

// A length as one character when it is below 0x8000, else as two (the first with its top bit set).
void putLength(QString& chunk, qsizetype n) {
    // 40000 does not fit below 0x8000 and is written as 0x8001 and 7232, since 40000 = 1 * 32768 +
    // 7232; takeLength() undoes this.
    if (n < 0x8000) {
        chunk += QChar(char16_t(n));
    } else {
        chunk += QChar(char16_t(0x8000 | (n >> 15)));
        chunk += QChar(char16_t(n & 0x7FFF));
    }
}
qsizetype takeLength(const QChar*& p) {
    const qsizetype first = p++->unicode();
    if (first < 0x8000) return first;
    return (first & 0x7FFF) << 15 | p++->unicode();
}
} // namespace

void PlannedRows::append(const PlannedRow& row) {
    detach();
    // An import has a few columns: this many is a fault of the program.
    if (row.values.size() > MaxValues) qFatal("PlannedRows: %lld values in a row", qlonglong(row.values.size()));
    Store& s = *m_store;
    // An upper bound: one head character, two for each length, then the text. The block has room
    // for all of it beforehand, so appending does not reallocate it and a row never spans two
    // blocks.
    qsizetype chars = 1 + 2 * (row.values.size() + 1) + row.reason.size();
    for (const QString& v : row.values)
        chars += v.size();
    if (s.chunks.empty() || s.chunks.back().size() + chars > s.chunks.back().capacity()) {
        s.chunks.emplace_back();
        s.chunks.back().reserve(std::max(ChunkChars, chars));
    }
    QString& chunk = s.chunks.back();
    s.entries.push_back({row.number, quint32(s.chunks.size() - 1), quint32(chunk.size())});
    // Refused (4) with 3 values gives 4 | 3 << 3 = 28.
    chunk += QChar(char16_t(int(row.verdict) | int(row.values.size()) << VerdictBits));
    for (const QString& v : row.values)
        putLength(chunk, v.size());
    putLength(chunk, row.reason.size());
    for (const QString& v : row.values)
        chunk += v;
    chunk += row.reason;
}

void PlannedRows::clear() {
    m_store.reset();
    m_picked.reset();
}

qsizetype PlannedRows::size() const {
    return m_picked ? qsizetype(m_picked->size()) : m_store ? qsizetype(m_store->entries.size()) : 0;
}

const QChar* PlannedRows::textOf(const Entry& e) const {
    return m_store->chunks.at(e.chunk).constData() + e.offset;
}

Verdict PlannedRows::verdict(qsizetype i) const {
    return Verdict(textOf(m_store->entries.at(size_t(place(i))))->unicode() & ((1 << VerdictBits) - 1));
}

PlannedRow PlannedRows::at(qsizetype i) const {
    const Entry& e = m_store->entries.at(size_t(place(i)));
    const QChar* p = textOf(e);
    const int head = p++->unicode();
    const int values = head >> VerdictBits;
    QVarLengthArray<qsizetype, 8> lengths;
    // One length more than there are values: the last is the reason's.
    for (int v = 0; v <= values; ++v)
        lengths.append(takeLength(p));
    PlannedRow row;
    row.number = e.number;
    row.verdict = Verdict(head & ((1 << VerdictBits) - 1));
    row.values.reserve(values);
    for (int v = 0; v < values; ++v) {
        row.values.append(QString(p, lengths[v]));
        p += lengths[v];
    }
    row.reason = QString(p, lengths[values]);
    return row;
}

void PlannedRows::detach() {
    // A selection is rebuilt even when nothing else shares its store, because a new entry would be
    // missing from m_picked.
    if (m_store && m_store.use_count() == 1 && !m_picked) return;
    PlannedRows own;
    own.m_store = std::make_shared<Store>();
    for (const PlannedRow& row : *this)
        own.append(row);
    *this = std::move(own);
}

} // namespace Sheets

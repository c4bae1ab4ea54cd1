#pragma once
#include "sheets/preview/ImportRules.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

// Planned rows held compactly: the text of every row's values and reason one after another in one block, and a few
// numbers a row, rather than a string object for each value; a preview of a million rows then needs little more than
// their text. Copies share the rows; selected() shares them too and costs an index a row.
namespace Sheets {

class PlannedRows {
public:
    class const_iterator {
    public:
        const_iterator(const PlannedRows* rows, qsizetype i) : m_rows(rows), m_i(i) {}
        PlannedRow operator*() const { return m_rows->at(m_i); }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_i != other.m_i; }

    private:
        const PlannedRows* m_rows;
        qsizetype m_i;
    };

    void append(const PlannedRow& row);
    void clear();
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    PlannedRow at(qsizetype i) const;
    Verdict verdict(qsizetype i) const;
    // The rows whose verdict keep() takes, in their order.
    template <typename Keep> PlannedRows selected(Keep keep) const {
        std::vector<quint32> picked;
        for (qsizetype i = 0; i < size(); ++i)
            if (keep(verdict(i))) picked.push_back(quint32(place(i)));
        // All of them, as they are the most often, cost nothing more.
        if (qsizetype(picked.size()) == size()) return *this;
        PlannedRows out;
        out.m_store = m_store;
        out.m_picked = std::move(picked);
        return out;
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Entry {
        qint64 number;
        quint32 chunk;  // of Store::chunks, where the row's text starts: its verdict and how many values it has, the
        quint32 offset; // length of each value and of the reason, the values, the reason
    };
    // The text is kept in blocks that are filled and never moved, and the rows in a deque, so that the rows take no
    // room for growing and are never copied while a file is read.
    struct Store {
        std::vector<QString> chunks;
        std::deque<Entry> entries;
    };
    // The entry of the ith row given.
    qsizetype place(qsizetype i) const { return m_picked ? qsizetype(m_picked->at(i)) : i; }
    const QChar* textOf(const Entry& e) const;
    // Makes the rows this object's own, as a list of all that it gives, before it changes.
    void detach();

    std::shared_ptr<Store> m_store;
    std::optional<std::vector<quint32>> m_picked; // the entries a selection gives
};

} // namespace Sheets

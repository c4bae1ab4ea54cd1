#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// One row of the passenger list as callers see it: caption (status text) with its status icon, eight sub-items by
// fixed position, and the tick. Sub-item 7 holds the passenger's Uniqid and is never shown.
struct PassengerRow {
    enum Sub { Seq = 0, Name = 1, CardID = 2, Recording = 3, OrderID = 4, Remark = 5, Monitor = 6, Uniqid = 7 };
    QString caption;
    int statusIcon = -1; // -1: none
    std::array<QString, 8> sub;
    bool ticked = false;
};

// The list's rows as they are kept. A group may hold 100,000 passengers, so a row is not a string object per cell:
// each row's texts lie end to end in one UTF-8 buffer shared by all rows, the row keeps where they start and where
// each ends, the Uniqid is kept as a number and the caption as an index into the few captions in use.
// A changed text is written anew at the buffer's end; the space it leaves is reclaimed once it outweighs the rest.
class PassengerRows {
public:
    // The texts of a row, by their sub-item position (Seq … Monitor).
    static constexpr int Texts = 7;
    using RowTexts = std::array<QByteArrayView, Texts>;

    int count() const { return int(m_rows.size()); }
    void clear();
    void reserve(int rows) { m_rows.reserve(rows); }

    void append(const RowTexts& utf8, qint64 uniqid, const QString& caption, int statusIcon, bool ticked);
    void append(const PassengerRow& row);
    PassengerRow row(int i) const;

    QByteArrayView utf8(int i, int sub) const; // sub-items Seq … Monitor
    QString text(int i, int sub) const;        // every sub-item, Uniqid included
    void setText(int i, int sub, const QString& text);
    void setText(const std::vector<int>& rows, int sub, const QString& text); // the same text into many rows

    const QString& caption(int i) const { return m_captions.at(m_rows[i].caption); }
    void setCaption(int i, const QString& caption);
    int statusIcon(int i) const { return m_rows[i].icon; }
    void setStatusIcon(int i, int icon) { m_rows[i].icon = qint8(icon); }
    bool ticked(int i) const { return m_rows[i].ticked; }
    void setTicked(int i, bool ticked) { m_rows[i].ticked = ticked; }
    qint64 uniqid(int i) const { return m_rows[i].uniqid; }

    // Removes the rows first … last.
    void remove(int first, int last);

private:
    struct Packed {
        qint64 uniqid;
        quint32 at;            // start of the row's texts in m_text, or its place in m_wide
        quint16 end[Texts];    // end of each text, counted from at
        quint16 caption;       // index into m_captions
        qint8 icon;
        bool ticked;
        bool wide;             // texts too long for the 16-bit ends: kept whole in m_wide
    };
    quint16 captionIndex(const QString& caption);
    void writeTexts(Packed& row, const RowTexts& utf8);
    void replaceText(int i, int sub, QByteArrayView utf8); // utf8 never points into m_text
    void compact();

    QList<Packed> m_rows;
    QByteArray m_text;
    qsizetype m_unused = 0; // bytes of m_text no row points to any more
    std::vector<std::array<QByteArray, Texts>> m_wide;
    QStringList m_captions{QString()};
    QByteArray m_scratch;
};

#pragma once
#include "sheets/preview/ImportRules.h"

#include <QHash>
#include <QSet>

#include <utility>

// What the passenger import makes of a sheet's rows: sequence number, name and ID number found by their header names
// (the names offices use for them), trimmed; rows without a name or an ID left out; an ID twice in the file or already
// in the group a duplicate; an ID that fails the national check (length, date of birth, check character) marked as
// such; an ID the spreadsheet kept as a number that has lost digits refused with its row.
class PassengerImportRules : public Sheets::ImportRules {
public:
    // The ID numbers already in the group, as CardId::read gives them.
    explicit PassengerImportRules(QSet<QString> groupIds = {}) : m_groupIds(std::move(groupIds)) {}
    // Those of the group in the database.
    static QSet<QString> idsOfGroup(qint64 groupId);

    QList<Sheets::ColumnRule> columns() const override;
    void restart() override {
        m_seen.clear();
        m_seenLong.clear();
        m_seenOther.clear();
    }
    Sheets::PlannedRow plan(qint64 number, const QList<Sheets::Cell>& cells) override;
    bool checksIds() const override { return true; }
    QString refusedHint() const override;

    enum Column { Seq, Name, CardID };

private:
    // The row the ID first stood in, number when it is new.
    qint64 firstRow(const QString& key, qint64 number);

    QSet<QString> m_groupIds;
    // ID number -> the file row it first stood in: an 18-character number packed into 64 bits (a file of a million
    // passengers holds a million of them), other digits into 128 bits, any other text as it is.
    QHash<quint64, qint64> m_seen;
    QHash<std::pair<quint64, quint64>, qint64> m_seenLong;
    QHash<QString, qint64> m_seenOther;
};

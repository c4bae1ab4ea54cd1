#pragma once
#include "sheets/preview/ImportRules.h"

#include <QHash>
#include <QSet>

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
    void restart() override { m_seen.clear(); }
    Sheets::PlannedRow plan(qint64 number, const QList<Sheets::Cell>& cells) override;
    bool checksIds() const override { return true; }
    QString refusedHint() const override;

    enum Column { Seq, Name, CardID };

private:
    QSet<QString> m_groupIds;
    QHash<QString, qint64> m_seen; // ID number (upper case) -> the file row it first stood in
};

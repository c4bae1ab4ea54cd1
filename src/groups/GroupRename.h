#pragma once
#include <QString>

// A group's recordings live in a folder named after the group (locally, and in the office share when one is set), so a
// change of the name moves the folders with it.
namespace GroupRename {

// Why the group named oldName cannot be called newName: a recording folder of that name exists already, and the
// group would take over recordings that are not its own. Empty when the change may go ahead (or the name stays).
QString clash(const QString& oldName, const QString& newName);

// Stores the change of group id (GroupStore::update) and moves its recording folder from oldName's to name's, both
// or neither: when the statement fails the folder stays; when the folder cannot be moved the statement is undone.
// Throws DbError, or std::runtime_error with the reason in the operator's words.
void update(qint64 id, const QString& oldName, const QString& name, const QString& train, const QString& date,
            int from, int to);

} // namespace GroupRename

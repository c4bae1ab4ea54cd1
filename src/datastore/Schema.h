#pragma once
#include <QString>

// The tables, indexes and triggers of a new database (schema.sql, built in: an installed program has no source tree).
namespace Schema {
QString sql();
// The same tables on the office server, with the claims of the seats and the change announcements.
QString serverSql();
// The table of passengers keyed on a call never confirmed, alone: run on opening a database made before it existed
// (harmless where it exists).
QString keyedSql();
QString serverKeyedSql();
}

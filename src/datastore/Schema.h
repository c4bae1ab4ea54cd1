#pragma once
#include <QString>

// The tables, indexes and triggers of a new database (schema.sql, built in: an installed program has no source tree).
namespace Schema {
QString sql();
}

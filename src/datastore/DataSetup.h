#pragma once
#include <QString>

// Lays out the data of a program run: the database key in the settings and VoiceData/VoiceData.db made from the
// built-in schema and the national area-code table and keyed with it, with RecordSave/ beside it. An existing database
// is never touched. A key is made only for a database that does not exist yet, so a lost setting can never re-key (and
// so lose) a database. Folders it makes are the user's own (0700), the database and settings files 0600. Throws
// DbError.
namespace DataSetup {

// A fresh random database key from the system's random source.
QString randomKey();

// Makes what is missing in AppInfo's data and settings folders; true when it made the database.
bool ensure();

} // namespace DataSetup

#pragma once
#include <QString>

#include <stdexcept>

// A failure of the database engine, carrying the engine's own text.
class DbError : public std::runtime_error {
public:
    // row: which of the rows stored together the engine refused, counted from 1; 0 when it is not one of them.
    explicit DbError(const QString& text, qint64 row = 0) : std::runtime_error(text.toStdString()), m_row(row) {}
    QString text() const { return QString::fromUtf8(what()); }
    qint64 row() const { return m_row; }

private:
    qint64 m_row;
};

// The database file itself is in trouble (deleted, replaced, cut short, made read-only): no fault of the statement or
// of what it stores, so callers say it as it is rather than blaming their input.
class DbFileTrouble : public DbError {
public:
    using DbError::DbError;
};

// Another program holds the database file (DbFileLock): nothing was opened, and the text names that program's process.
class DbFileInUse : public DbError {
public:
    using DbError::DbError;
};

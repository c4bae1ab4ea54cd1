#pragma once
#include <QString>

#include <stdexcept>

// A failure of the database engine, carrying the engine's own text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// The database file itself is in trouble (deleted, replaced, cut short, made read-only): no fault of the statement or
// of what it stores, so callers say it as it is rather than blaming their input.
class DbFileTrouble : public DbError {
public:
    using DbError::DbError;
};

#pragma once
#include <QString>

#include <stdexcept>

// A failure of the database engine, carrying the engine's own text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

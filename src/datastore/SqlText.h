#pragma once
#include <QList>
#include <QString>

// Every apostrophe doubled, nothing else changed; no enclosing apostrophes.
QString DoubleApostrophes(const QString& t);

namespace SqlText {
// The one way a text value enters SQL: an apostrophe, the text with apostrophes doubled, an apostrophe.
QString literal(const QString& t);
// A like pattern containing t ("'%" + t + "%'"); % and _ in t keep their pattern meaning.
QString containsPattern(const QString& t);
// Uniqid values joined by "," for an "in (...)" condition.
QString idList(const QList<qint64>& ids);
} // namespace SqlText

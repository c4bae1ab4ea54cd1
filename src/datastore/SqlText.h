#pragma once
#include <QList>
#include <QString>

// Every apostrophe doubled, nothing else changed; no enclosing apostrophes.
QString DoubleApostrophes(const QString& t);

namespace SqlText {
// The engine's limit on a like pattern, in UTF-8 bytes.
inline constexpr int LikePatternLimit = 50000;

// The one way a text value enters SQL: an apostrophe, the text with apostrophes doubled, an apostrophe.
// Throws DbError for a text holding a NUL, which the engine's tokenizer takes for the end of the statement.
QString literal(const QString& t);
// A like pattern containing t ("'%" + t + "%'"); % and _ in t keep their pattern meaning. Throws DbError as
// literal does, and for a keyword whose pattern would pass the engine's limit.
QString containsPattern(const QString& t);
// Uniqid values joined by "," for an "in (...)" condition.
QString idList(const QList<qint64>& ids);
} // namespace SqlText

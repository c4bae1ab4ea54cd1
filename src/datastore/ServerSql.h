#pragma once
#include <QByteArray>
#include <QString>

#include <vector>

// The rooms write one statement text for both engines, values written in as literals through SqlText. For the
// office server that text is rewritten so that no value stays in it: every text literal and every whole number
// becomes a bound parameter, and the few places where the two dialects mean different things are said the server's
// way (a like that ignores ASCII case and knows no escape character, an insert from a select without a table, and
// long id lists that would pass the server's parameter limit).
namespace ServerSql {

struct Parameter {
    QByteArray value;
    unsigned type = 0; // the server's type id; 0 lets the server infer it from where the value stands
    bool null = false;
};

struct Statement {
    QByteArray text;
    std::vector<Parameter> parameters;
};

// The statement rewritten with $1, $2... for its values. A "?" stands for a value bound later: it becomes the next
// $n with no parameter of its own (placeholders counts them). Throws DbError for an unterminated literal.
Statement rewrite(const QString& sql, int* placeholders = nullptr);

// Rows of one insert go to the server as a copy: "insert into t(a,b) " (the text before "values") becomes
// "copy t(a,b) from stdin", or nothing when the text is not that plain a shape.
QByteArray copyStatement(const QByteArray& insertHead);
// One row of a copy's text: the values apart by tabs, nulls as \N, and a value's backslashes, tabs and line breaks
// written as the copy reads them back, so that nothing in a value can end a value, a row or the copy.
void appendCopyRow(QByteArray& data, const std::vector<Parameter>& values);

// The text split into statements at each ";" outside literals and comments; empty pieces are dropped.
std::vector<QString> split(const QString& sql);

} // namespace ServerSql

/*
 * Translates SQL text for PostgreSQL by cutting it into tokens and putting most of it back
 * together, with values moved out into numbered parameters. Rewrite does this for single
 * statements and also adapts like, lists of whole numbers and inserts that select plain values.
 * Its output feeds the COPY path: copyStatement turns the head of such an insert into a COPY
 * command and appendCopyRow writes the parameters as its data lines. The functions keep no state
 * between calls, and the order of the parameters is the order of the $ numbers.
 */
#include "datastore/ServerSql.h"

#include "datastore/DbError.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// PostgreSQL's built-in type numbers for bigint and its array. Text parameters carry 0 instead, so
// the server takes their type from the context.
constexpr unsigned Int8 = 20;
constexpr unsigned Int8Array = 1016;

// Space covers line comments too, and Word covers names in double quotes.
enum class Kind { Word, Number, Literal, Placeholder, Other, Space };

struct Token {
    Kind kind;
    QString text; // a literal's value, apostrophes undoubled; otherwise the text as written
};

bool wordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool wordPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Joining the token texts gives back the input except for literals, which lose their quotes.
// Digits inside a name stay part of the Word, so t1 yields no value, and a minus sign is a token
// of its own, so -5 later becomes -$1.
std::vector<Token> tokens(const QString& sql) {
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        qsizetype j = i + 1;
        if (c == QLatin1Char('\'')) {
            QString value;
            for (;; ++j) {
                if (j >= n)
                    throw DbError(QStringLiteral("语句中的文字没有结束引号"));
                if (sql.at(j) == QLatin1Char('\'')) {
                    // Two apostrophes stand for one: 'it''s' gives the value it's.
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        ++j;
                        continue;
                    }
                    break;
                }
                value += sql.at(j);
            }
            out.push_back({Kind::Literal, value});
            i = j + 1;
            continue;
        }
        // The quotes stay in the text, so isWord does not take a quoted name such as "select" for
        // a keyword.
        if (c == QLatin1Char('"')) {
            while (j < n && sql.at(j) != QLatin1Char('"'))
                ++j;
            j = qMin(j + 1, n);
            out.push_back({Kind::Word, sql.mid(i, j - i)});
        } else if (c == QLatin1Char('-') && j < n && sql.at(j) == QLatin1Char('-')) {
            // The line break is left for the next token; without it the comment would swallow
            // whatever follows in the rebuilt text.
            while (j < n && sql.at(j) != QLatin1Char('\n'))
                ++j;
            out.push_back({Kind::Space, sql.mid(i, j - i)});
        } else if (c.isSpace()) {
            while (j < n && sql.at(j).isSpace())
                ++j;
            out.push_back({Kind::Space, sql.mid(i, j - i)});
        } else if (wordStart(c)) {
            while (j < n && wordPart(sql.at(j)))
                ++j;
            out.push_back({Kind::Word, sql.mid(i, j - i)});
        } else if (c.isDigit()) {
            while (j < n && (sql.at(j).isDigit() || sql.at(j) == QLatin1Char('.')))
                ++j;
            out.push_back({Kind::Number, sql.mid(i, j - i)});
        } else if (c == QLatin1Char('?')) {
            out.push_back({Kind::Placeholder, QString(c)});
        } else {
            out.push_back({Kind::Other, QString(c)});
        }
        i = j;
    }
    return out;
}

bool isWord(const Token& t, const char* word) {
    return t.kind == Kind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
bool isOther(const Token& t, char c) { return t.kind == Kind::Other && t.text == QLatin1Char(c); }
bool isInteger(const Token& t) { return t.kind == Kind::Number && !t.text.contains(QLatin1Char('.')); }

// Positions of the tokens that are not blanks or comments.
std::vector<size_t> solid(const std::vector<Token>& all) {
    // For "a = 1" the five tokens give {0, 2, 4}: a solid position k stands for the token
    // all[at[k]].
    std::vector<size_t> at;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].kind != Kind::Space)
            at.push_back(i);
    return at;
}

// "in (1,2,3)" at solid position k: the position just past ")" when the list holds whole numbers only, else 0.
size_t idListEnd(const std::vector<Token>& all, const std::vector<size_t>& at, size_t k) {
    // Numbers sit at k + 2, k + 4 and so on, with a comma or the closing bracket after each. For
    // "in (1,2,3)" at k = 0 the bracket is at 7 and the answer 8. Since a match ends at k + 4 or
    // later, 0 is free to mean none; an empty list or a subselect gives 0.
    if (k + 2 >= at.size() || !isWord(all[at[k]], "in") || !isOther(all[at[k + 1]], '('))
        return 0;
    for (size_t m = k + 2; m < at.size(); m += 2) {
        if (!isInteger(all[at[m]]) || m + 1 >= at.size())
            return 0;
        if (isOther(all[at[m + 1]], ')'))
            return m + 2;
        if (!isOther(all[at[m + 1]], ','))
            return 0;
    }
    return 0;
}

// "insert into t(...) select ..." with no "from" after the select: the solid position of "select", else 0.
size_t selectWithoutTable(const std::vector<Token>& all, const std::vector<size_t>& at) {
    if (at.size() < 4 || !isWord(all[at[0]], "insert") || !isWord(all[at[1]], "into"))
        return 0;
    size_t select = 0;
    for (size_t k = 2; k < at.size(); ++k) {
        // A "from" anywhere, even in an inner select, leaves the statement as it is.
        if (isWord(all[at[k]], "from"))
            return 0;
        if (select == 0 && isWord(all[at[k]], "select"))
            select = k;
    }
    return select;
}

} // namespace

namespace ServerSql {

// Two positions move together: t runs over all tokens, k over the solid ones. A branch that
// consumes several tokens sets t to the last of them, as the loop steps past it, and k to the one
// after. "a in (1,2) and b = 'x'" becomes "a = any($1) and b = $2" with the parameters {1,2} and
// x.
Statement rewrite(const QString& sql, int* placeholders) {
    const std::vector<Token> all = tokens(sql);
    const std::vector<size_t> at = solid(all);
    const size_t valuesAt = selectWithoutTable(all, at);
    Statement out;
    QString text;
    int next = 0;
    const auto parameter = [&](QByteArray value, unsigned type) {
        out.parameters.push_back({std::move(value), type});
        text += QLatin1Char('$') + QString::number(++next);
    };
    int held = 0;
    for (size_t k = 0, t = 0; t < all.size(); ++t) {
        const Token& token = all[t];
        if (token.kind == Kind::Space) {
            text += token.text;
            continue;
        }
        if (valuesAt != 0 && k == valuesAt) {
            // "insert into t(a,b) select 1,'x'" becomes "insert into t(a,b) values( $1,$2)", a
            // form that queueRow can recognise; the closing bracket follows after the last token.
            text += QStringLiteral("values(");
        } else if (const size_t end = idListEnd(all, at, k); end != 0) {
            QByteArray array("{");
            for (size_t m = k + 2; m < end; m += 2)
                array += all[at[m]].text.toLatin1() + (m + 2 < end ? "," : "");
            text += QStringLiteral("= any(");
            parameter(array + '}', Int8Array);
            text += QLatin1Char(')');
            t = at[end - 1];
            k = end;
            continue;
        } else if (isWord(token, "like") && k + 1 < at.size() && all[at[k + 1]].kind == Kind::Literal) {
            // The file engine's like ignores ASCII case and has no escape character.
            text += QStringLiteral("ilike ");
            parameter(all[at[k + 1]].text.toUtf8(), 0);
            text += QStringLiteral(" escape ''");
            t = at[k + 1];
            k += 2;
            continue;
        } else if (token.kind == Kind::Literal) {
            parameter(token.text.toUtf8(), 0);
        } else if (isInteger(token) && !(k > 0 && isWord(all[at[k - 1]], "by"))) {
            // A number after "order by" names a column, not a value.
            parameter(token.text.toLatin1(), Int8);
        } else if (token.kind == Kind::Placeholder) {
            // A placeholder takes the next number but adds no parameter; BoundStatement makes room
            // for its value later.
            text += QLatin1Char('$') + QString::number(++next);
            ++held;
        } else {
            // Numbers with a decimal point stay in the text as well, so two statements that differ
            // in one have different texts.
            text += token.text;
        }
        ++k;
    }
    if (valuesAt != 0)
        text += QLatin1Char(')');
    if (placeholders)
        *placeholders = held;
    out.text = text.toUtf8();
    return out;
}

// Accepts only an unquoted table name with a column list: "insert into t(a, b) " becomes "copy
// t(a, b) from stdin". Anything else gives an empty result, which makes queueRow decline the row.
QByteArray copyStatement(const QByteArray& insertHead) {
    static const QRegularExpression shape(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_]*"
                       "(?:\\s*,\\s*[A-Za-z_][A-Za-z0-9_]*)*)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = shape.match(QString::fromUtf8(insertHead));
    if (!m.hasMatch())
        return {};
    return "copy " + m.captured(1).toUtf8() + '(' + m.captured(2).toUtf8() + ") from stdin";
}

// Writes one line of COPY's text format: tabs between values, a line feed at the end, \N for null.
// Doubling backslashes keeps a text that reads \N apart from a null, and escaping line feeds keeps
// one row to one line, on which the row numbers in errors depend. An empty value adds nothing
// between its tabs and arrives as empty text.
void appendCopyRow(QByteArray& data, const std::vector<Parameter>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            data += '\t';
        const Parameter& p = values[i];
        if (p.null) {
            data += "\\N";
            continue;
        }
        const auto special = [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; };
        if (std::none_of(p.value.cbegin(), p.value.cend(), special)) {
            data += p.value;
            continue;
        }
        // Going byte by byte is sound for UTF-8, as bytes of its longer characters never equal one
        // of these four.
        for (const char c : p.value) {
            switch (c) {
            case '\\': data += "\\\\"; break;
            case '\t': data += "\\t"; break;
            case '\n': data += "\\n"; break;
            case '\r': data += "\\r"; break;
            default: data += c;
            }
        }
    }
    data += '\n';
}

// Works on tokens, so a semicolon inside a literal, a quoted name or a line comment does not
// split. Blank pieces are dropped, but one that holds only a comment is kept.
std::vector<QString> split(const QString& sql) {
    std::vector<QString> out;
    QString piece;
    const auto flush = [&] {
        if (!piece.trimmed().isEmpty())
            out.push_back(piece.trimmed());
        piece.clear();
    };
    for (const Token& t : tokens(sql)) {
        if (isOther(t, ';')) {
            flush();
            continue;
        }
        // Tokens hold literals undoubled, so quotes and doubled apostrophes are put back here.
        piece += t.kind == Kind::Literal ? QLatin1Char('\'') + QString(t.text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
                                         : t.text;
    }
    // The last statement may come without a semicolon.
    flush();
    return out;
}

} // namespace ServerSql

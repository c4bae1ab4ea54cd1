#include "datastore/SqlText.h"

#include "datastore/DbError.h"

#include <QStringList>

#include <charconv>

QString DoubleApostrophes(const QString& t) {
    QString out = t;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

namespace {

QString quotable(const QString& t) {
    if (t.contains(QChar(0)))
        throw DbError(QStringLiteral("文字中含有空字符（NUL），不能写入数据库。"));
    return DoubleApostrophes(t);
}

} // namespace

namespace SqlText {

QString literal(const QString& t) { return QLatin1Char('\'') + quotable(t) + QLatin1Char('\''); }

QString containsPattern(const QString& t) {
    const QString inner = quotable(t);
    // The engine measures the pattern as it stands after the literal is read: the keyword and the two % signs.
    if (t.toUtf8().size() + 2 > LikePatternLimit)
        throw DbError(QStringLiteral("搜索关键字太长，请缩短后再查询。"));
    return QStringLiteral("'%") + inner + QStringLiteral("%'");
}

QString idList(const QList<qint64>& ids) {
    // Written straight into one buffer: a confirmation of 100,000 passengers lists them all.
    QByteArray out;
    out.reserve(ids.size() * 8);
    char digits[24];
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            out.append(',');
        const auto end = std::to_chars(digits, digits + sizeof digits, ids[i]).ptr;
        out.append(digits, end - digits);
    }
    return QString::fromLatin1(out);
}

} // namespace SqlText

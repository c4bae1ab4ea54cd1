#include "datastore/SqlText.h"

#include <QStringList>

QString DoubleApostrophes(const QString& t) {
    QString out = t;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

namespace SqlText {

QString literal(const QString& t) { return QLatin1Char('\'') + DoubleApostrophes(t) + QLatin1Char('\''); }

QString containsPattern(const QString& t) { return QStringLiteral("'%") + DoubleApostrophes(t) + QStringLiteral("%'"); }

QString idList(const QList<qint64>& ids) {
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

} // namespace SqlText

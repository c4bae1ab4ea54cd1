/*
 * Compares the built-in area code table with the codes already present, counts or scripts the
 * missing ones, and can lock the table while they are added.
 */
#include "datastore/NationalAreaCodes.h"

#include "datastore/Connection.h"
#include "datastore/SqlText.h"
#include "datastore/TADOMain.h"

#include <QStringList>

namespace NationalAreaCodes {

QString insertMissing(const QSet<QString>& present) {
    QStringList lines;
    for (int i = 0; i < TableSize; ++i) {
        const QString code = QString::fromUtf8(Table[i].code);
        if (present.contains(code)) continue;
        lines << QStringLiteral("insert into _AreaNumber(CodeID,Tagname) values(") + SqlText::literal(code) +
                     QLatin1Char(',') + SqlText::literal(QString::fromUtf8(Table[i].name)) + QStringLiteral(");");
    }
    return lines.join(QLatin1Char('\n'));
}

int missingCount(const QSet<QString>& present) {
    int missing = 0;
    for (int i = 0; i < TableSize; ++i)
        if (!present.contains(QString::fromUtf8(Table[i].code))) ++missing;
    return missing;
}

// On the server the lock holds off other writers and other callers of this function until the
// transaction ends, while plain reads go on; it needs an open transaction. The local file takes no
// lock here.
void lockForAdding() {
    Connection& db = TADOMain::instance().connection();
    if (db.server())
        db.exec(QStringLiteral("lock table _AreaNumber in share row exclusive mode"));
}

} // namespace NationalAreaCodes

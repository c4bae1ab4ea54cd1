#include "areacodes/AreaCodeImport.h"

#include "sheets/CsvFile.h"
#include "sheets/ImportFile.h"
#include "common/LongTask.h"
#include "datastore/DbError.h"
#include "datastore/EngineText.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"
#include "datastore/Transaction.h"

namespace AreaCodeImport {

namespace {

// Stores one data line; false and the reason in result when it cannot be stored.
bool store(const ImportFile::Row& line, Result& result) {
    const QStringList& fields = line.fields;
    if (fields.size() != 2) {
        result.ok = false;
        // line.number counts after the header: the file's own line number is one more.
        result.error =
            QStringLiteral("第 %1 行有 %2 个字段,应为 2 个(区号,名称).").arg(line.number + 1).arg(fields.size());
        return false;
    }
    try {
        Query insert;
        insert.add(QStringLiteral("Insert Into _AreaNumber(CodeID,Tagname)"));
        insert.add(QStringLiteral("values(") + SqlText::literal(fields.at(0)) + QLatin1Char(',') +
                   SqlText::literal(fields.at(1)) + QLatin1Char(')'));
        insert.execSQL();
    } catch (const DbError& e) {
        result.ok = false;
        // The database file's own trouble is said as it is, not as this line's.
        result.unreadable = dynamic_cast<const DbFileTrouble*>(&e) != nullptr;
        result.error = result.unreadable ? e.text() : EngineText::atLine(line.number + 1, e.text());
        return false;
    }
    ++result.count;
    return true;
}

} // namespace

Result importFile(const QString& path, QWidget* owner) {
    ImportFile::Reader csv;
    QString error;
    if (!csv.open(path, &error)) return {false, 0, error, csv.fileTrouble()};
    Result result;
    // The rows stored so far, to store again should the engine undo the whole transaction on a failing row (the server
    // does): the rows before a bad one stay on either engine.
    QList<ImportFile::Row> stored;
    try {
        Transaction transaction;
        LongTask task(owner, QStringLiteral("正在导入区号..."), csv.total());
        ImportFile::Row line;
        while (csv.next(line) && task.step(line.number) && store(line, result))
            stored.append(line);
        if (result.ok && !csv.error().isEmpty()) result = {false, result.count, csv.error()};
        if (task.cancelled()) return {false, 0, QString(), false, true}; // the transaction rolls back
        const bool kept = transaction.intact();
        transaction.commit(); // ends a transaction the engine undid, too
        if (!kept) {
            Transaction again;
            Result replay;
            for (const ImportFile::Row& row : std::as_const(stored))
                if (!store(row, replay)) throw DbError(replay.error);
            again.commit();
        }
    } catch (const DbError& e) {
        // Nothing of this import is stored.
        const bool trouble = result.unreadable || dynamic_cast<const DbFileTrouble*>(&e);
        return {false, 0, result.ok ? e.text() : result.error, trouble};
    }
    return result;
}

Result importLines(const QStringList& lines) {
    Result result;
    for (const CsvFile::DataLine& line : CsvFile::dataLines(lines).lines)
        if (!store({line.number, CsvFile::fields(line.text), line.text}, result)) break;
    return result;
}

} // namespace AreaCodeImport

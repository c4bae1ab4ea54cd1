/*
 * Stores area codes in _AreaNumber, one insert per planned row, all inside one transaction.
 * importFile opens the source, reads it whole through the import rules and hands the resulting
 * rows to store, which can also be called directly with rows planned elsewhere. Database errors
 * during storing come back in the Result, not as exceptions.
 */
#include "areacodes/AreaCodeImport.h"

#include "areacodes/AreaCodeImportRules.h"
#include "common/LongTask.h"
#include "datastore/DbError.h"
#include "datastore/EngineText.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"
#include "datastore/Transaction.h"
#include "sheets/preview/ImportReading.h"
#include "sheets/preview/ImportSource.h"

namespace AreaCodeImport {

Result store(const Sheets::PlannedRows& rows, QWidget* owner) {
    Result result;
    const int total = int(rows.size());
    // Declared outside the try so that the catch can still tell which row was being inserted.
    int at = 0;
    try {
        Transaction transaction;
        LongTask task(owner, QStringLiteral("正在导入区号..."), total);
        for (; at < total; ++at) {
            if (!task.step(at + 1)) return {false, 0, QString(), false, true}; // the transaction rolls back
            const QStringList values = rows.at(at).values;
            Query insert;
            insert.add(QStringLiteral("Insert Into _AreaNumber(CodeID,Tagname)"));
            insert.add(QStringLiteral("values(") + SqlText::literal(values.at(AreaCodeImportRules::Code)) +
                       QLatin1Char(',') + SqlText::literal(values.at(AreaCodeImportRules::Name)) + QLatin1Char(')'));
            insert.execSQL();
        }
        transaction.commit();
    } catch (const DbError& e) {
        // Nothing of this import is stored; the database file's own trouble is said as it is, not as a row's.
        const bool trouble = dynamic_cast<const DbFileTrouble*>(&e) != nullptr;
        // With three rows, a failed second insert leaves at == 1 and names that row by its own
        // number; a failed commit finds at == 3, past the last row, so the engine's text stands
        // alone.
        const QString text = trouble || at >= total ? e.text() : EngineText::atLine(int(rows.at(at).number), e.text());
        return {false, 0, text, trouble};
    }
    result.count = total;
    return result;
}

Result importFile(const QString& path, QWidget* owner) {
    Result result;
    // On failure the error text and the unreadable flag are filled in directly, so only ok is left
    // to set.
    const auto source = Sheets::openForImport(path, &result.error, &result.unreadable);
    if (!source) {
        result.ok = false;
        return result;
    }
    AreaCodeImportRules rules;
    Sheets::ImportReading reading(*source, rules);
    if (!reading.readWhole(&result.error)) {
        result.ok = false;
        return result;
    }
    return store(reading.stored(false, false), owner);
}

} // namespace AreaCodeImport

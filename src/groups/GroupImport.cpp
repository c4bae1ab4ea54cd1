/*
 * Turns a file into planned rows and inserts them as groups inside one transaction. run() opens
 * and reads the file, then passes the rows on to store(), which also accepts rows planned by
 * another caller. Failures while storing come back in the Result, so callers look at its flags
 * instead of catching exceptions.
 */
#include "groups/GroupImport.h"

#include "common/Guard.h"
#include "common/LongTask.h"
#include "common/RecordingPaths.h"
#include "datastore/DbError.h"
#include "datastore/EngineText.h"
#include "datastore/Transaction.h"
#include "groups/GroupImportRules.h"
#include "groups/GroupStore.h"
#include "sheets/preview/ImportReading.h"
#include "sheets/preview/ImportSource.h"

#include <stdexcept>

namespace GroupImport {

Result store(const Sheets::PlannedRows& rows, const std::function<void(const QString&)>& progress,
             QWidget* owner) {
    Result result;
    const int total = int(rows.size());
    try {
        Transaction transaction;
        LongTask task(owner, QStringLiteral("正在导入分组..."), total);
        for (int i = 0; i < total; ++i) {
            if (progress)
                progress(QStringLiteral("正在从文件导入...(") + QString::number(i + 1) + QLatin1Char('/') +
                         QString::number(total) + QLatin1Char(')'));
            // Asked before the insert, so a cancel stops ahead of row i; the check after the loop
            // then returns without committing.
            if (!task.step(i + 1)) break;
            try {
                GroupStore::insertFields(rows.at(i).values);
            } catch (const DbFileTrouble&) {
                // Passed on unwrapped so that the dynamic_cast in the outer handler still sees its
                // type; as a runtime_error it would no longer set unreadable.
                throw;
            } catch (const DbError& e) {
                // Names the row by its own number rather than the loop index, which differs once
                // rows have been left out.
                throw std::runtime_error(EngineText::atLine(int(rows.at(i).number), e.text()).toStdString());
            }
        }
        if (task.cancelled()) {
            result.cancelled = true;
            return result; // the transaction rolls back
        }
        transaction.commit();
    } catch (const std::exception& e) {
        // Nothing of this import is stored.
        result.failed = true;
        result.error = errorText(e);
        result.unreadable = dynamic_cast<const DbFileTrouble*>(&e) != nullptr;
        return result;
    }
    result.stored = total;
    // Such names do not stop the import: they are gathered after the commit, for the caller to
    // report.
    for (const Sheets::PlannedRow& row : rows) {
        const QString& name = row.values.at(GroupImportRules::Name);
        if (!RecordingPaths::isSafeName(name) && !result.unsafeNames.contains(name)) result.unsafeNames.append(name);
    }
    return result;
}

Result run(const QString& path, const std::function<void(const QString&)>& progress, QWidget* owner) {
    Result result;
    const auto source = Sheets::openForImport(path, &result.error, &result.unreadable);
    if (!source) {
        result.failed = true;
        return result;
    }
    GroupImportRules rules;
    Sheets::ImportReading reading(*source, rules);
    if (!reading.readWhole(&result.error)) {
        result.failed = true;
        return result;
    }
    return store(reading.stored(false, false), progress, owner);
}

} // namespace GroupImport

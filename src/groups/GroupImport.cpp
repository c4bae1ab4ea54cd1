#include "groups/GroupImport.h"

#include "common/Guard.h"
#include "sheets/ImportFile.h"
#include "common/LongTask.h"
#include "common/RecordingPaths.h"
#include "datastore/DbError.h"
#include "datastore/EngineText.h"
#include "datastore/Transaction.h"
#include "groups/GroupStore.h"

#include <stdexcept>

namespace GroupImport {

Result run(const QString& path, const std::function<void(const QString&)>& progress, QWidget* owner) {
    Result result;
    ImportFile::Reader csv;
    if (!csv.open(path, &result.error)) {
        result.failed = true;
        result.unreadable = csv.fileTrouble();
        return result;
    }
    // The lines stored so far, to store again should the engine undo the whole transaction on a failing line (the
    // server does): the lines before a bad one stay on either engine.
    QList<QStringList> stored;
    try {
        Transaction transaction;
        LongTask task(owner, QStringLiteral("正在导入分组..."), csv.total());
        try {
            ImportFile::Row line;
            while (csv.next(line)) {
                if (progress)
                    progress(QStringLiteral("正在从文件导入...(") + QString::number(line.number) + QLatin1Char('/') +
                             QString::number(csv.total()) + QLatin1Char(')'));
                if (!task.step(line.number)) break;
                const QStringList& fields = line.fields;
                try {
                    GroupStore::insertFields(fields);
                } catch (const DbFileTrouble&) {
                    throw;
                } catch (const DbError& e) {
                    // The header is the file's line 1.
                    throw std::runtime_error(EngineText::atLine(line.number + 1, e.text()).toStdString());
                }
                stored.append(fields);
            }
            if (!csv.error().isEmpty()) throw std::runtime_error(csv.error().toStdString());
        } catch (const std::exception& e) {
            result.failed = true;
            result.error = errorText(e);
            // Not the file's content: said as it is, with nothing stored.
            result.unreadable = dynamic_cast<const DbFileTrouble*>(&e) != nullptr;
        }
        if (task.cancelled()) {
            result.cancelled = true;
            return result; // the transaction rolls back
        }
        const bool kept = transaction.intact();
        transaction.commit(); // ends a transaction the engine undid, too
        if (!kept) {
            Transaction again;
            for (const QStringList& fields : std::as_const(stored))
                GroupStore::insertFields(fields);
            again.commit();
        }
    } catch (const std::exception& e) {
        // Nothing of this import is stored.
        if (!result.failed) result.error = errorText(e);
        result.failed = true;
        return result;
    }
    result.stored = int(stored.size());
    for (const QStringList& fields : std::as_const(stored)) {
        const QString name = fields.at(0).trimmed();
        if (!RecordingPaths::isSafeName(name) && !result.unsafeNames.contains(name)) result.unsafeNames.append(name);
    }
    return result;
}

} // namespace GroupImport

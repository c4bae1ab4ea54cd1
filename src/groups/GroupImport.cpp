#include "groups/GroupImport.h"

#include "common/ImportFile.h"
#include "common/Guard.h"
#include "common/RecordingPaths.h"
#include "datastore/DbError.h"
#include "datastore/EngineText.h"
#include "groups/GroupStore.h"

#include <stdexcept>

namespace GroupImport {

Result run(const QString& path, const std::function<void(const QString&)>& progress) {
    Result result;
    ImportFile::Reader csv;
    if (!csv.open(path, &result.error)) {
        result.failed = true;
        result.unreadable = csv.fileTrouble();
        return result;
    }
    try {
        ImportFile::Row line;
        while (csv.next(line)) {
            if (progress)
                progress(QStringLiteral("正在从文件导入...(") + QString::number(line.number) + QLatin1Char('/') +
                         QString::number(csv.total()) + QLatin1Char(')'));
            const QStringList& fields = line.fields;
            try {
                GroupStore::insertFields(fields);
            } catch (const DbError& e) {
                // The header is the file's line 1.
                throw std::runtime_error(EngineText::atLine(line.number + 1, e.text()).toStdString());
            }
            ++result.stored;
            const QString name = fields.at(0).trimmed();
            if (!RecordingPaths::isSafeName(name) && !result.unsafeNames.contains(name))
                result.unsafeNames.append(name);
        }
        if (!csv.error().isEmpty()) throw std::runtime_error(csv.error().toStdString());
    } catch (const std::exception& e) {
        result.failed = true;
        result.error = errorText(e);
    }
    return result;
}

} // namespace GroupImport

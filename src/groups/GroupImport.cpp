#include "groups/GroupImport.h"

#include "common/Guard.h"
#include "common/ImportFile.h"
#include "common/RecordingPaths.h"
#include "groups/GroupStore.h"

#include <exception>

namespace GroupImport {

Result run(const QString& path, const std::function<void(const QString&)>& progress) {
    Result result;
    ImportFile::Rows data;
    if (!ImportFile::read(path, data, &result.error)) {
        result.failed = true;
        return result;
    }
    try {
        for (const ImportFile::Row& line : data.rows) {
            if (progress)
                progress(QStringLiteral("正在从文件导入...(") + QString::number(line.number) + QLatin1Char('/') +
                         QString::number(data.total) + QLatin1Char(')'));
            const QStringList& fields = line.fields;
            GroupStore::insertFields(fields);
            ++result.stored;
            const QString name = fields.at(0).trimmed();
            if (!RecordingPaths::isSafeName(name) && !result.unsafeNames.contains(name))
                result.unsafeNames.append(name);
        }
    } catch (const std::exception& e) {
        result.failed = true;
        result.error = errorText(e);
    }
    return result;
}

} // namespace GroupImport

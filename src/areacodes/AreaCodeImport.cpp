#include "areacodes/AreaCodeImport.h"

#include "common/CsvFile.h"
#include "common/ImportFile.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"

namespace AreaCodeImport {

Result importFile(const QString& path) {
    ImportFile::Rows rows;
    QString error;
    if (!ImportFile::read(path, rows, &error)) return {false, 0, error};
    return importRows(rows);
}

Result importLines(const QStringList& lines) {
    ImportFile::Rows rows;
    for (const CsvFile::DataLine& line : CsvFile::dataLines(lines).lines)
        rows.rows.append({line.number, CsvFile::fields(line.text), line.text});
    return importRows(rows);
}

Result importRows(const ImportFile::Rows& rows) {
    Result result;
    for (const ImportFile::Row& line : rows.rows) {
        const QStringList& fields = line.fields;
        if (fields.size() != 2) {
            result.ok = false;
            // line.number counts after the header: the file's own line number is one more.
            result.error =
                QStringLiteral("第 %1 行有 %2 个字段,应为 2 个(区号,名称).").arg(line.number + 1).arg(fields.size());
            return result;
        }
        try {
            Query insert;
            insert.add(QStringLiteral("Insert Into _AreaNumber(CodeID,Tagname)"));
            insert.add(QStringLiteral("values(") + SqlText::literal(fields.at(0)) + QLatin1Char(',') +
                       SqlText::literal(fields.at(1)) + QLatin1Char(')'));
            insert.execSQL();
        } catch (const DbError& e) {
            result.ok = false;
            result.error = e.text();
            return result;
        }
        ++result.count;
    }
    return result;
}

} // namespace AreaCodeImport

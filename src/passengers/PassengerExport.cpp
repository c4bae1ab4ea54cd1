/*
 * Saves the selected rows to a file the operator names, as an .xlsx workbook when the name ends so
 * and as CSV otherwise. Both writers take their cells from fields() and report their progress to a
 * LongTask, whose step() returning false ends the work. The outcome is told once the task is gone,
 * with a cancellation kept apart from a failure.
 */
#include "passengers/PassengerExport.h"

#include "sheets/CsvFile.h"
#include "common/FileWriter.h"
#include "common/LongTask.h"
#include "common/Prompt.h"
#include "sheets/XlsxTable.h"
#include "passengers/PassengerModel.h"
#include "passengers/PassengerPanel.h"
#include "groups/SelectedGroup.h"

QString PassengerExport::proposedName(const QDateTime& at) {
    return QStringLiteral("Order") + at.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".csv");
}

QStringList PassengerExport::fields(const PassengerModel& model, int r) {
    const PassengerRow& row = model.row(r);
    QStringList out{row.caption};
    // Relies on Seq to Monitor being consecutive. The order must match columnTitles(), which both
    // writers use as the header.
    for (int sub = PassengerRow::Seq; sub <= PassengerRow::Monitor; ++sub)
        out.append(row.sub[size_t(sub)]);
    return out;
}

namespace {

// The CSV file is encoded and written a slice at a time: memory stays small and a cancel comes soon.
constexpr qsizetype RowsPerPiece = 1000;

bool writeCsv(const QString& path, const PassengerModel& model, const std::vector<int>& rows, LongTask& task,
              QString* error) {
    FileWriter::Whole file(path);
    QString text = CsvFile::record(PassengerModel::columnTitles()) + QStringLiteral("\r\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        // Leaves before commit() and with error untouched; N20Click tells this case by
        // task.cancelled().
        if (!task.step(int(i))) return false;
        text += CsvFile::record(PassengerExport::fields(model, rows[i])) + QStringLiteral("\r\n");
        // True at i = 999, 1999 and so on; the first piece also carries the header.
        if (qsizetype(i % RowsPerPiece) == RowsPerPiece - 1) {
            // A piece that cannot be written (a full disk) ends the work: commit() says why.
            if (!file.append(CsvFile::encode(text))) return file.commit(error);
            text.clear();
        }
    }
    // Writes what is left: of 2,500 rows the last 500, and for fewer than 1,000 the header and all
    // rows.
    file.append(CsvFile::encode(text));
    return file.commit(error);
}

bool writeXlsx(const QString& path, const PassengerModel& model, const std::vector<int>& rows, LongTask& task,
               const QString& groupName, QString* error) {
    // The cells are gathered first, then written: the dialog counts both passes.
    const int count = int(rows.size());
    QList<QStringList> table;
    table.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (!task.step(i)) return false;
        table.append(PassengerExport::fields(model, rows[size_t(i)]));
    }
    // Goes on counting where gathering ended: for 300 rows the first pass reports 0 to 299 and
    // this one 300 plus the rows done, against the total of 600 set in N20Click.
    return XlsxTable::write(path, PassengerModel::columnTitles(), table, error,
                            [&task, count](qsizetype done) { return task.step(count + int(done)); }, groupName);
}

} // namespace

void PassengerExport::N20Click() {
    const std::vector<int> rows = m_panel.selectedRows();
    if (rows.empty()) {
        Prompt::warning(&m_panel, QStringLiteral("请选择要另存为的项"));
        return;
    }
    const QString path = Prompt::saveFile(&m_panel, QString(), QStringLiteral("csv 文件(*.csv);;表格文件 (*.xlsx)"),
                                          proposedName(QDateTime::currentDateTime()), QStringLiteral("csv"));
    if (path.isEmpty()) return;
    QString error;
    const bool xlsx = path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    bool written = false;
    bool cancelled = false;
    {
        // The enclosing block ends the task before a message box opens, so cancelled() has to be
        // read inside it.
        LongTask task(m_panel.window(), QStringLiteral("正在另存为..."), int(rows.size()) * (xlsx ? 2 : 1));
        written = xlsx ? writeXlsx(path, m_panel.model(), rows, task, m_panel.group().name(), &error)
                       : writeCsv(path, m_panel.model(), rows, task, &error);
        cancelled = task.cancelled();
    }
    // Tested first, because a cancelled export also leaves written false.
    if (cancelled)
        Prompt::information(&m_panel, QStringLiteral("另存为已取消，文件没有改动。"));
    else if (!written)
        Prompt::message(&m_panel, QStringLiteral("错误"), error + QStringLiteral("，文件没有改动。"),
                        Prompt::Icon::Critical);
    else
        Prompt::information(&m_panel, QStringLiteral("完成选中项另存为,请确认."));
}

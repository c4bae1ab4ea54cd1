#include "passengers/PassengerExport.h"

#include "common/CsvFile.h"
#include "common/FileWriter.h"
#include "common/Prompt.h"
#include "common/XlsxTable.h"
#include "passengers/PassengerModel.h"
#include "passengers/PassengerPanel.h"

QString PassengerExport::proposedName(const QDateTime& at) {
    return QStringLiteral("Order") + at.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".csv");
}

QStringList PassengerExport::lines(const PassengerModel& model, const std::vector<int>& rows) {
    QStringList out{PassengerModel::columnTitles().join(QLatin1Char(','))};
    for (const QStringList& fields : table(model, rows))
        out.append(fields.join(QLatin1Char(',')));
    return out;
}

QList<QStringList> PassengerExport::table(const PassengerModel& model, const std::vector<int>& rows) {
    QList<QStringList> out;
    out.reserve(qsizetype(rows.size()));
    for (int r : rows) {
        const PassengerRow& row = model.row(r);
        QStringList fields{row.caption};
        for (int sub = PassengerRow::Seq; sub <= PassengerRow::Monitor; ++sub)
            fields.append(row.sub[size_t(sub)]);
        out.append(fields);
    }
    return out;
}

QByteArray PassengerExport::fileBytes(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return CsvFile::encode(text);
}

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
    const bool written =
        xlsx ? XlsxTable::write(path, PassengerModel::columnTitles(), table(m_panel.model(), rows), &error)
             : FileWriter::write(path, fileBytes(lines(m_panel.model(), rows)), &error);
    if (!written)
        Prompt::message(&m_panel, QStringLiteral("错误"), error + QStringLiteral(",文件没有改动."),
                        Prompt::Icon::Critical);
    else
        Prompt::information(&m_panel, QStringLiteral("完成选中项另存为,请确认."));
}

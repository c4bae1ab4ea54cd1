#include "passengers/PassengerImport.h"

#include "sheets/ImportFile.h"
#include "common/Guard.h"
#include "common/LongTask.h"
#include "common/Prompt.h"
#include "datastore/BoundStatement.h"
#include "datastore/DbError.h"
#include "datastore/EngineText.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"
#include "datastore/Transaction.h"
#include "groups/GroupRequired.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerPanel.h"
#include "passengers/PassengerQuery.h"
#include "passengers/ProcessPanel.h"

#include <stdexcept>

QString PassengerImport::insertStatement(const QStringList& fields, qint64 groupId) {
    QString values;
    for (const QString& f : fields)
        values += SqlText::literal(f) + QLatin1Char(',');
    return QStringLiteral("insert into _Customer(Seq,CustomerName,CardID,uGroup) values(") + values +
           QString::number(groupId) + QLatin1Char(')');
}

int PassengerImport::importFile(const QString& path, qint64 groupId, QString* error) {
    static const QString importing = QStringLiteral("正在从文件导入...");
    ProcessPanel& progress = m_panel.progress();
    const ProcessShown shown(progress, QStringLiteral("正在加载导入文件..."));
    m_cancelled = false;
    m_unreadable = false;
    int stored = 0;
    try {
        ImportFile::Reader csv;
        QString readError;
        if (!csv.open(path, &readError, 2)) {
            m_unreadable = csv.fileTrouble();
            *error = readError;
            return 0;
        }
        Transaction transaction;
        LongTask task(m_panel.window(), QStringLiteral("正在导入乘客资料..."), csv.total());
        bool whole = true; // false when a later line could not be read: then nothing is kept
        try {
            BoundStatement insert(
                QStringLiteral("insert into _Customer(Seq,CustomerName,CardID,uGroup) values(?,?,?,?)"));
            ImportFile::Row line;
            ImportFile::StoredRows rows;
            while (csv.next(line)) {
                progress.setProgress(importing, line.number, csv.total());
                if (!task.step(line.number)) break;
                // The header is the file's line 1: a data line's own number in the file is one more.
                const QStringList& fields = line.fields;
                if (fields.size() != 3)
                    throw std::runtime_error(QStringLiteral("第 %1 行: 列数不对(有 %2 列,应为 3 列:序号,姓名,身份证号)")
                                                 .arg(line.number + 1)
                                                 .arg(fields.size())
                                                 .toStdString());
                for (int f = 0; f < 3; ++f)
                    insert.bindText(f + 1, fields.at(f));
                insert.bindInteger(4, groupId);
                try {
                    insert.exec();
                } catch (const DbFileTrouble&) {
                    throw;
                } catch (const DbError& e) {
                    throw std::runtime_error(EngineText::atLine(line.number + 1, e.text()).toStdString());
                }
                rows.add(line.number);
                ++stored;
            }
            try {
                insert.finish();
            } catch (const DbFileTrouble&) {
                throw;
            } catch (const DbError& e) {
                if (const int number = rows.number(e.row()))
                    throw std::runtime_error(EngineText::atLine(number + 1, e.text()).toStdString());
                throw;
            }
            if (!csv.error().isEmpty()) {
                whole = false;
                throw std::runtime_error(csv.error().toStdString());
            }
        } catch (const std::exception& e) {
            *error = errorText(e);
            // Not the file's content: said as it is, with nothing stored.
            if (dynamic_cast<const DbFileTrouble*>(&e)) m_unreadable = true;
            // Some failures undo the whole transaction in the engine: then nothing of this import is stored.
            if (!transaction.intact() || !whole) stored = 0;
        }
        // A cancelled import, or one whose file changed under it, stores nothing: the transaction rolls back.
        m_cancelled = task.cancelled();
        if (m_cancelled || !whole) {
            stored = 0;
            return stored;
        }
        transaction.commit();
    } catch (const std::exception& e) {
        if (error->isEmpty())
            *error = errorText(e);
        stored = 0;
    }
    return stored;
}

void PassengerImport::ImportDetailClick() {
    SelectedGroup& group = m_panel.group();
    const auto groupId = PassengerQuery::groupId(group.value());
    if (!GroupRequired::check(&m_panel, group) || !groupId) {
        if (m_selector)
            m_selector->setFocus();
        return;
    }
    const QString path = Prompt::openFile(&m_panel, QStringLiteral("导入格式(带标题):序号,姓名,身份证号"),
                                          QStringLiteral("*.csv(csv格式) (*.csv *.txt);;") + ImportFile::sheetFilter());
    if (path.isEmpty())
        return;
    if (!Prompt::question(&m_panel, QStringLiteral("请确认是否要从文件导入乘客资料?")))
        return;
    QString error;
    const int stored = importFile(path, *groupId, &error);
    if (m_cancelled)
        Prompt::information(&m_panel, QStringLiteral("导入已取消,没有导入任何乘客."));
    else if (m_unreadable)
        Prompt::warning(&m_panel, QStringLiteral("导入失败,没有导入任何乘客.\r\n") + error);
    else if (error.isEmpty())
        Prompt::information(&m_panel, QStringLiteral("导入成功,请确认. 共 %1 项").arg(stored));
    else
        Prompt::warning(&m_panel, QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 %1 项已被导入.ERROR:")
                                          .arg(stored) +
                                      error);
    guarded(&m_panel, [this] { m_panel.RefreshData(m_panel.keyword()); });
}

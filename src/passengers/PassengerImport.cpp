#include "passengers/PassengerImport.h"

#include "common/Guard.h"
#include "common/ImportFile.h"
#include "common/Prompt.h"
#include "datastore/BoundStatement.h"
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
    int stored = 0;
    try {
        ImportFile::Rows data;
        QString readError;
        if (!ImportFile::read(path, data, &readError, 2))
            throw std::runtime_error(readError.toStdString());
        Transaction transaction;
        try {
            // A line of three fields goes through the one prepared insert; any other line (or one holding a NUL,
            // which ends a statement's text) is sent as its own statement, so that it fails in the engine's own
            // words as it always has.
            BoundStatement insert(QStringLiteral("insert into _Customer(Seq,CustomerName,CardID,uGroup) values(?,?,?,?)"));
            Query q;
            for (const ImportFile::Row& line : data.rows) {
                progress.setProgress(importing, line.number, data.total);
                const QStringList& fields = line.fields;
                if (fields.size() == 3 && !line.text.contains(QChar(0))) {
                    for (int f = 0; f < 3; ++f)
                        insert.bindText(f + 1, fields.at(f));
                    insert.bindInteger(4, groupId);
                    insert.exec();
                } else {
                    q.clear();
                    q.add(insertStatement(fields, groupId));
                    q.execSQL();
                }
                ++stored;
            }
        } catch (const std::exception& e) {
            *error = errorText(e);
            // Some failures undo the whole transaction in the engine: then nothing of this import is stored.
            if (!transaction.intact())
                stored = 0;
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
    if (error.isEmpty())
        Prompt::information(&m_panel, QStringLiteral("导入成功,请确认. 共 %1 项").arg(stored));
    else
        Prompt::warning(&m_panel, QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 %1 项已被导入.ERROR:")
                                          .arg(stored) +
                                      error);
    guarded(&m_panel, [this] { m_panel.RefreshData(m_panel.keyword()); });
}

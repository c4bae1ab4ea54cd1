#include "passengers/PassengerImport.h"

#include "common/Guard.h"
#include "common/LongTask.h"
#include "common/Prompt.h"
#include "datastore/BoundStatement.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/EngineText.h"
#include "datastore/TADOMain.h"
#include "datastore/Transaction.h"
#include "groups/GroupRequired.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerImportRules.h"
#include "passengers/PassengerPanel.h"
#include "passengers/PassengerQuery.h"
#include "passengers/ProcessPanel.h"
#include "sheets/ImportFile.h"
#include "sheets/preview/ImportPreview.h"
#include "sheets/preview/ImportSource.h"

#include <QFileInfo>

#include <memory>
#include <stdexcept>

using Sheets::PlannedRow;

namespace {
QString contentFailure(int stored) {
    return QStringLiteral("导入失败请检查csv文件内容是否正确.\r\n其中 %1 项已被导入.ERROR:").arg(stored);
}
} // namespace

namespace {

// "insert into _Customer(...) values(?,?,?,?,?)" with as many groups of values as rows.
QString insertText(int rows) {
    QString text = QStringLiteral("insert into _Customer(Seq,CustomerName,CardID,uGroup,Remark) values");
    for (int i = 0; i < rows; ++i)
        text += i == 0 ? QStringLiteral("(?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?)");
    return text;
}

// Passenger rows into the group one after another through prepared statements. A row the engine refuses is named
// by its own row in the file (the office server may refuse a row only when later ones are sent with it).
// On the local file the rows go in a hundred to a statement: the engine then looks at the file, and keeps the pages
// it would need to undo a failing statement, once per hundred rows instead of once per row. A statement the engine
// refuses is undone by it alone; its rows are then given one by one, so that the refused row is named.
class RowInserter {
public:
    static constexpr int Batch = 100;

    explicit RowInserter(qint64 groupId) : m_group(groupId), m_one(insertText(1)) {
        if (!TADOMain::instance().connection().server()) m_many = std::make_unique<BoundStatement>(insertText(Batch));
    }

    void add(const PlannedRow& row) {
        if (!m_many) return addOne(row);
        m_pending.append(row);
        if (m_pending.size() == Batch) flush();
    }
    void finish() {
        flush();
        try {
            m_one.finish();
        } catch (const DbFileTrouble&) {
            throw;
        } catch (const DbError& e) {
            if (const int number = m_rows.number(e.row()))
                throw std::runtime_error(EngineText::atLine(number, e.text()).toStdString());
            throw;
        }
    }

private:
    void bind(BoundStatement& statement, int first, const PlannedRow& row) {
        for (int f = 0; f < 3; ++f)
            statement.bindText(first + f, row.values.at(f));
        statement.bindInteger(first + 3, m_group);
        // A number that fails its check is stored only when the operator says so, and then says why.
        if (row.verdict == Sheets::Verdict::Unchecked)
            statement.bindText(first + 4, row.reason);
        else
            statement.bindNull(first + 4);
    }
    void addOne(const PlannedRow& row) {
        bind(m_one, 1, row);
        m_rows.add(int(row.number));
        try {
            m_one.exec();
        } catch (const DbFileTrouble&) {
            throw;
        } catch (const DbError& e) {
            throw std::runtime_error(EngineText::atLine(int(row.number), e.text()).toStdString());
        }
    }
    void flush() {
        if (m_pending.size() == Batch) {
            for (int i = 0; i < Batch; ++i)
                bind(*m_many, 1 + 5 * i, m_pending.at(i));
            try {
                m_many->exec();
                m_pending.clear();
                return;
            } catch (const DbFileTrouble&) {
                throw;
            } catch (const DbError& e) {
                // Some failures (a full disk) end the whole transaction: then nothing more is stored, and row by row
                // each would be committed on its own.
                if (!TADOMain::instance().connection().inTransaction())
                    throw std::runtime_error(
                        EngineText::atLine(int(m_pending.first().number), e.text()).toStdString());
            }
        }
        for (const PlannedRow& row : std::as_const(m_pending))
            addOne(row);
        m_pending.clear();
    }

    qint64 m_group;
    BoundStatement m_one;
    std::unique_ptr<BoundStatement> m_many; // on the local file only
    QList<PlannedRow> m_pending;
    ImportFile::StoredRows m_rows;
};

} // namespace

int PassengerImport::store(const Sheets::PlannedRows& rows, qint64 groupId, QString* error) {
    static const QString importing = QStringLiteral("正在从文件导入...");
    ProcessPanel& progress = m_panel.progress();
    const ProcessShown shown(progress, QStringLiteral("正在加载导入文件..."));
    m_cancelled = false;
    m_unreadable = false;
    const int total = int(rows.size());
    try {
        Transaction transaction;
        LongTask task(m_panel.window(), QStringLiteral("正在导入乘客资料..."), total);
        task.standsFor(&progress);
        RowInserter inserter(groupId);
        for (int i = 0; i < total; ++i) {
            progress.setProgress(importing, i + 1, total);
            if (!task.step(i + 1)) break;
            inserter.add(rows.at(i));
        }
        inserter.finish();
        // A cancelled import stores nothing: the transaction rolls back.
        m_cancelled = task.cancelled();
        if (m_cancelled) return 0;
        transaction.commit();
    } catch (const std::exception& e) {
        *error = errorText(e);
        // Not the file's content: said as it is.
        m_unreadable = dynamic_cast<const DbFileTrouble*>(&e) != nullptr;
        return 0;
    }
    return total;
}

int PassengerImport::importFile(const QString& path, qint64 groupId, QString* error) {
    m_cancelled = false;
    m_unreadable = false;
    const auto source = Sheets::openForImport(path, error, &m_unreadable);
    if (!source) return 0;
    const ProcessShown shown(m_panel.progress(), QStringLiteral("正在从文件导入..."));
    try {
        PassengerImportRules rules(PassengerImportRules::idsOfGroup(groupId));
        Sheets::ImportReading reading(*source, rules);
        Transaction transaction;
        RowInserter inserter(groupId);
        int stored = 0;
        // Stored as read, so that no file's rows are all held at once; the transaction keeps nothing of a file
        // that turns out to be refused.
        reading.setSink([&](const PlannedRow& row) {
            if (row.verdict != Sheets::Verdict::Take || reading.count(Sheets::Verdict::Refused) > 0) return;
            inserter.add(row);
            ++stored;
        });
        if (!reading.readWhole(error)) {
            if (const auto& refused = reading.rowsOf(Sheets::Verdict::Refused); !refused.isEmpty())
                *error = QStringLiteral("%1的%2，文件未导入。")
                             .arg(Sheets::rowsText(refused), reading.firstRefused().reason) +
                         rules.refusedHint();
            return 0;
        }
        inserter.finish();
        transaction.commit();
        return stored;
    } catch (const std::exception& e) {
        *error = errorText(e);
        m_unreadable = dynamic_cast<const DbFileTrouble*>(&e) != nullptr;
        return 0;
    }
}

void PassengerImport::ImportDetailClick() {
    SelectedGroup& group = m_panel.group();
    const auto groupId = PassengerQuery::groupId(group.value());
    if (!GroupRequired::check(&m_panel, group) || !groupId) {
        if (m_selector) m_selector->setFocus();
        return;
    }
    const QString path = Prompt::openFile(&m_panel, QStringLiteral("导入格式(带标题):序号,姓名,身份证号"),
                                          QStringLiteral("*.csv(csv格式) (*.csv *.txt);;") + ImportFile::sheetFilter());
    if (path.isEmpty()) return;
    QString error;
    bool trouble = false;
    const auto source = Sheets::openForImport(path, &error, &trouble, m_panel.window());
    if (!source) {
        Prompt::warning(&m_panel,
                        trouble ? QStringLiteral("导入失败，没有导入任何乘客。\r\n") + error : contentFailure(0) + error);
        return;
    }
    Sheets::PlannedRows rows;
    bool chosen = false;
    guarded(&m_panel, [&] {
        PassengerImportRules rules(PassengerImportRules::idsOfGroup(*groupId));
        Sheets::ImportPreview preview(m_panel.window(), QStringLiteral("导入乘客资料"), QFileInfo(path).fileName(),
                                      *source, rules);
        chosen = preview.exec() == QDialog::Accepted;
        if (chosen) rows = preview.stored();
    });
    if (!chosen) return;
    const int stored = store(rows, *groupId, &error);
    if (m_cancelled)
        Prompt::information(&m_panel, QStringLiteral("导入已取消，没有导入任何乘客。"));
    else if (m_unreadable)
        Prompt::warning(&m_panel, QStringLiteral("导入失败，没有导入任何乘客。\r\n") + error);
    else if (error.isEmpty())
        Prompt::information(&m_panel, QStringLiteral("导入成功,请确认. 共 %1 项").arg(stored));
    else
        Prompt::warning(&m_panel, contentFailure(0) + error);
    guarded(&m_panel, [this] { m_panel.RefreshData(m_panel.keyword()); });
}

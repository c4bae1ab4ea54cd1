/*
 * Checks that an office server is configured, asks the operator to confirm, then copies the local
 * database to that server behind a progress dialog and reports the counts. It works from the saved
 * settings, so edits still open in a settings window play no part. A DbError from opening either
 * database or from the copy itself ends in the same warning.
 */
#include "dbsetup/MigrationCommand.h"

#include "common/Prompt.h"
#include "common/Settings.h"
#include "datastore/Connection.h"
#include "datastore/DatabaseSettings.h"
#include "datastore/DbError.h"
#include "datastore/Migration.h"
#include "datastore/TADOMain.h"

#include <QApplication>
#include <QProgressDialog>

namespace MigrationCommand {

void run(QWidget* parent) {
    const DatabaseSettings settings = DatabaseSettings::load();
    if (settings.host.isEmpty() || settings.user.isEmpty()) {
        Prompt::warning(parent, QStringLiteral("请先在 工具 → 数据库设置 中填写办公室数据库服务器。"));
        return;
    }
    if (!Prompt::question(parent, QStringLiteral("将本机数据库中的分组、乘客和区号复制到办公室数据库 %1 (%2)？\n"
                                                 "办公室数据库须是空的；本机数据库不会改变。")
                                      .arg(settings.database, settings.host)))
        return;
    // The null cancel text leaves the dialog without a cancel button, so the copy runs to its end
    // or to an error.
    QProgressDialog progress(QStringLiteral("正在迁移..."), QString(), 0, 100, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    try {
        auto file = Connection::open(TADOMain::databasePath(), Settings().value(QStringLiteral("Database/Password")));
        auto server = Connection::openServer(settings.address());
        const Migration::Counts copied = Migration::toServer(*file, *server, [&](qint64 done, qint64 total) {
            // A total of 0 would divide by zero and counts as finished; otherwise 50 of 200 gives
            // 50 * 100 / 200 = 25.
            progress.setValue(total > 0 ? int(done * 100 / total) : 100);
            // The copy blocks the GUI thread, so the dialog repaints only when events are handled
            // here; leaving out user input keeps clicks from starting anything else midway.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        progress.reset();
        Prompt::information(parent, QStringLiteral("迁移完成，与本机数据库核对一致：分组 %1 个，乘客 %2 人，区号 %3 个。\n"
                                                   "在 数据库设置 中选择办公室数据库服务器，重新启动程序后生效。")
                                        .arg(copied.groups)
                                        .arg(copied.passengers)
                                        .arg(copied.areaCodes));
    } catch (const DbError& e) {
        progress.reset();
        Prompt::warning(parent, QStringLiteral("迁移没有完成，办公室数据库中没有留下这次迁移的任何数据。\n") + e.text());
    }
}

} // namespace MigrationCommand

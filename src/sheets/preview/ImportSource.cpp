/*
 * Opens an import's file directly or, when a window is given as owner, under a progress that can
 * be cancelled.
 */
#include "sheets/preview/ImportSource.h"

#include "common/LongTask.h"

namespace Sheets {

std::unique_ptr<Source> openForImport(const QString& path, QString* error, bool* fileTrouble, QWidget* owner) {
    if (!owner) return open(path, error, fileTrouble);
    LongTask task(owner, QStringLiteral("正在读取文件……"), 0);
    // Declared after task, which its callback refers to, so it is gone first.
    const WaitingScope waiting([&task] { return task.step(0); });
    auto source = open(path, error, fileTrouble);
    if (!source && task.cancelled() && fileTrouble) *fileTrouble = true;
    return source;
}

} // namespace Sheets

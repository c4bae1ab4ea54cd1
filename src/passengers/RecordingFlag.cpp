#include "passengers/RecordingFlag.h"

#include "common/RecordingPaths.h"

#include <QFile>

#include <sys/stat.h>

namespace RecordingFlag {

bool exists(const QString& folder, const QString& orderId) {
    const QString path = RecordingPaths::recording(folder, orderId);
    if (path.isEmpty())
        return false;
    // A plain stat: the list asks this once per booked passenger, and QFileInfo's bookkeeping would cost more
    // than the test itself.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

QString text(const QString& folder, const QString& orderId) { return exists(folder, orderId) ? Present : Absent; }

} // namespace RecordingFlag

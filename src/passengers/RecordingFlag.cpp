#include "passengers/RecordingFlag.h"

#include "common/RecordingPaths.h"

#include <QFileInfo>

namespace RecordingFlag {

bool exists(const QString& folder, const QString& orderId) {
    const QString path = RecordingPaths::recording(folder, orderId);
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString text(const QString& folder, const QString& orderId) { return exists(folder, orderId) ? Present : Absent; }

} // namespace RecordingFlag

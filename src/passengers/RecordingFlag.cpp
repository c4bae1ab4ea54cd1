#include "passengers/RecordingFlag.h"

#include "common/RecordingPaths.h"

#include <QFile>

#include <sys/stat.h>

namespace RecordingFlag {

Probe::Probe(const QString& folder) : m_path(QFile::encodeName(folder)), m_folderSize(m_path.size()) {}

bool Probe::exists(QByteArrayView orderId) {
    // The same path RecordingPaths::recording() gives: none for no folder, no order number or an unsafe name.
    if (m_folderSize == 0 || orderId.isEmpty() || !RecordingPaths::isSafeName(orderId))
        return false;
    m_path.truncate(m_folderSize);
    m_path.append(orderId).append(".wav");
    // A plain stat: QFileInfo's bookkeeping would cost more than the test itself.
    struct stat st;
    return ::stat(m_path.constData(), &st) == 0;
}

bool exists(const QString& folder, const QString& orderId) { return Probe(folder).exists(orderId.toUtf8()); }

QString text(const QString& folder, const QString& orderId) { return exists(folder, orderId) ? Present : Absent; }

} // namespace RecordingFlag

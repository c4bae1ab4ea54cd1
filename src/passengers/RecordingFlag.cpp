#include "passengers/RecordingFlag.h"

#include "common/RecordingPaths.h"

#include <QFile>

#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace RecordingFlag {

namespace {
// The marker's ending, as RecordingPaths::incompleteMarker() names it.
const QByteArray Marker = RecordingPaths::incompleteMarker(QStringLiteral("x")).mid(1).toUtf8();
} // namespace

Probe::Probe(const QString& folder, const QString& sharedFolder)
    : m_path(QFile::encodeName(folder)), m_folderSize(m_path.size()), m_shared(sharedFolder) {}

bool Probe::exists(QByteArrayView orderId) {
    // The same path RecordingPaths::recording() gives: none for no folder, no order number or an unsafe name.
    if (m_folderSize == 0 || orderId.isEmpty() || !RecordingPaths::isSafeName(orderId))
        return false;
    m_path.truncate(m_folderSize);
    m_path.append(orderId).append(".wav");
    // A plain stat: QFileInfo's bookkeeping would cost more than the test itself.
    struct stat st;
    m_incomplete = false;
    if (::stat(m_path.constData(), &st) == 0) {
        // An incomplete recording is kept read-only as well: a whole one, writable, needs no look for its marker.
        if ((st.st_mode & S_IWUSR) == 0) {
            const qsizetype named = m_path.size();
            m_path.append(Marker);
            m_incomplete = ::stat(m_path.constData(), &st) == 0;
            m_path.truncate(named);
        }
        return true;
    }
    if (m_shared.isEmpty() || !inShare(QByteArrayView(m_path).sliced(m_folderSize))) return false;
    m_incomplete = inShare(QByteArray(QByteArrayView(m_path).sliced(m_folderSize).toByteArray() + Marker));
    return true;
}

bool Probe::inShare(QByteArrayView fileName) {
    if (!m_sharedNames) {
        m_sharedNames.emplace();
        // A share out of reach lists nothing: its recordings show as absent, as they cannot be played either.
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(m_shared).constData()), ::closedir);
        if (dir)
            while (const dirent* e = ::readdir(dir.get()))
                m_sharedNames->insert(QByteArray(e->d_name));
    }
    return m_sharedNames->contains(fileName.toByteArray());
}

bool exists(const QString& folder, const QString& orderId, const QString& sharedFolder) {
    return Probe(folder, sharedFolder).exists(orderId.toUtf8());
}

QString text(const QString& folder, const QString& orderId, const QString& sharedFolder) {
    Probe probe(folder, sharedFolder);
    if (!probe.exists(orderId.toUtf8())) return Absent;
    return probe.incomplete() ? Incomplete : Present;
}

} // namespace RecordingFlag

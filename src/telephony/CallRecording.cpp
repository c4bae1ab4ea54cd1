#include "telephony/CallRecording.h"

#include "common/RecordingPaths.h"
#include "groups/SelectedGroup.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

CallRecording::CallRecording(SelectedGroup& group) : m_group(group) {}

void CallRecording::newCall() {
    m_temp.clear();
    m_passengers.clear();
}

QString CallRecording::prepare(QString& keptAs) {
    keptAs = setAside();
    newCall();
    const QString temp = m_group.tempRecordFile();
    // Recording over a file that could not be kept would destroy it.
    return QFileInfo::exists(temp) ? QString() : temp;
}

void CallRecording::started(const QList<qint64>& passengers) {
    m_temp = m_group.tempRecordFile();
    m_passengers = QSet<qint64>(passengers.begin(), passengers.end());
}

bool CallRecording::belongsTo(const QList<qint64>& booked) const {
    if (m_temp.isEmpty() || m_temp != m_group.tempRecordFile()) return false;
    for (qint64 id : booked)
        if (m_passengers.contains(id)) return true;
    return false;
}

QString CallRecording::setAside() {
    const QString temp = m_group.tempRecordFile();
    if (temp.isEmpty() || !QFileInfo::exists(temp)) return {};
    const QFileInfo info(temp);
    // When it was recorded: the file's birth where the file system keeps it, else its last write.
    const QDateTime when = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    const QString target = RecordingPaths::unusedRecording(
        m_group.recordFolder(), QStringLiteral("未确认录音_") + when.toString(QStringLiteral("yyyyMMdd_hhmmss")));
    if (target.isEmpty() || !QFile::rename(temp, target)) return {};
    return QFileInfo(target).fileName();
}

void CallRecording::done() {
    newCall();
}

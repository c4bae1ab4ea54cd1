#include "telephony/CallRecording.h"

#include "common/FileWriter.h"
#include "common/RecordingPaths.h"
#include "datastore/DbError.h"
#include "datastore/SeatClaims.h"
#include "groups/SelectedGroup.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

CallRecording::CallRecording(SelectedGroup& group) : m_group(group) {}

void CallRecording::newCall() {
    if (m_byHand) return;
    m_temp.clear();
    m_passengers.clear();
}

QString CallRecording::prepare(QString& keptAs) {
    // An automatic recording replaces the line's recording: one started by hand is kept aside first, never lost.
    keptAs = setAside();
    m_byHand = false;
    newCall();
    const QString temp = m_group.tempRecordFile();
    // Recording over a file that could not be kept would destroy it.
    return QFileInfo::exists(temp) ? QString() : temp;
}

void CallRecording::startedByHand() {
    m_temp = m_group.tempRecordFile();
    m_passengers.clear();
    m_byHand = true;
}

void CallRecording::started(const QList<qint64>& passengers) {
    m_temp = m_group.tempRecordFile();
    m_passengers = QSet<qint64>(passengers.begin(), passengers.end());
    m_byHand = false;
}

bool CallRecording::belongsTo(const QList<qint64>& booked) const {
    if (m_temp.isEmpty() || m_temp != m_group.tempRecordFile()) return false;
    if (m_byHand) return true;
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
    if (target.isEmpty() || !FileWriter::moveIntoPlace(temp, target, nullptr)) return {};
    linkKeyed(QFileInfo(target).completeBaseName());
    return QFileInfo(target).fileName();
}

void CallRecording::linkKeyed(const QString& baseName) {
    // The passengers keyed on the call this recording heard (this run's or, when it was left by a killed run, that
    // run's) play it until an operator books or releases them.
    bool ok = false;
    const qint64 group = m_group.value().toLongLong(&ok);
    if (!ok) return;
    try {
        SeatClaims::program().linkRecording(group, baseName);
    } catch (const DbError&) {
        // Out of reach: the recording is kept under its name all the same, and found by it in the group's folder.
    }
}

void CallRecording::done() {
    m_byHand = false;
    newCall();
}

#include "telephony/CallRecording.h"

#include "common/FileWriter.h"
#include "common/InstallLayout.h"
#include "common/RecordingPaths.h"
#include "common/WavHeader.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/SeatClaims.h"
#include "datastore/SqlText.h"
#include "groups/SelectedGroup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

CallRecording::CallRecording(SelectedGroup& group) : m_group(group) {}

void CallRecording::newCall() {
    if (m_byHand) return;
    m_temp.clear();
    m_kept.clear();
    m_incomplete.clear();
    m_passengers.clear();
}

QString CallRecording::prepare(QString& keptAs) {
    // An automatic recording replaces the line's recording: one started by hand is kept aside first, never lost.
    keptAs = setAside();
    m_byHand = false;
    newCall();
    const QString temp = m_group.tempRecordFile();
    if (temp.isEmpty()) return {};
    // The library would make a missing folder with the umask's mode: recordings are the user's alone.
    // A folder an earlier version made with the umask's mode is narrowed too.
    if (InstallLayout::makePrivateFolder(m_group.recordFolder()))
        ::chmod(QFile::encodeName(QDir::cleanPath(m_group.recordFolder())).constData(), 0700);
    // Recording over a file that could not be kept would destroy it.
    return QFileInfo::exists(temp) ? QString() : temp;
}

namespace {

void makePrivate(const QString& file) {
    ::chmod(QFile::encodeName(file).constData(), 0600);
}

} // namespace

void CallRecording::startedByHand() {
    m_temp = m_group.tempRecordFile();
    m_kept.clear();
    m_incomplete.clear();
    m_passengers.clear();
    m_byHand = true;
    makePrivate(m_temp);
}

void CallRecording::started(const QList<qint64>& passengers) {
    m_temp = m_group.tempRecordFile();
    m_kept.clear();
    m_incomplete.clear();
    m_passengers = QSet<qint64>(passengers.begin(), passengers.end());
    m_byHand = false;
    makePrivate(m_temp);
}

void CallRecording::markIncomplete(const QString& cause) {
    if (m_incomplete.isEmpty()) m_incomplete = cause;
}

QString CallRecording::callEnded() {
    if (!running()) return {};
    const QString temp = m_temp;
    if (temp != m_group.tempRecordFile()) {
        // The group changed during the call: its recording is kept in the folder it was recorded in.
        const QString folder = QFileInfo(temp).path() + QLatin1Char('/');
        const QString keptAs = keepUnconfirmed(folder, temp, m_incomplete);
        if (const qint64 group = keptAs.isEmpty() ? 0 : groupOfFolder(folder)) linkKeyed(group, keptAs);
        m_temp.clear();
        return keptAs;
    }
    const QString keptAs = setAside();
    if (keptAs.isEmpty()) return {};
    m_kept = m_group.recordFolder() + keptAs;
    m_temp.clear();
    return keptAs;
}

bool CallRecording::belongsTo(const QList<qint64>& booked) const {
    const bool ours = (!m_temp.isEmpty() && m_temp == m_group.tempRecordFile()) ||
                      (!m_kept.isEmpty() && QFileInfo(m_kept).path() == QFileInfo(m_group.tempRecordFile()).path());
    if (!ours) return false;
    if (m_byHand) return true;
    for (qint64 id : booked)
        if (m_passengers.contains(id)) return true;
    return false;
}

QString CallRecording::recordingOf(const QList<qint64>& booked) const {
    if (!belongsTo(booked)) return {};
    const QString file = !m_temp.isEmpty() && QFileInfo::exists(m_temp) ? m_temp : m_kept;
    if (file.isEmpty() || !QFileInfo::exists(file)) return {};
    WavHeader::repair(file);
    return file;
}

QString CallRecording::keepUnconfirmed(const QString& folder, const QString& temp, const QString& incompleteCause) {
    if (temp.isEmpty() || !QFileInfo::exists(temp)) return {};
    const QFileInfo info(temp);
    // When it was recorded: the file's birth where the file system keeps it, else its last write.
    const QDateTime when = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    const QString target = RecordingPaths::unusedRecording(
        folder, QStringLiteral("未确认录音_") + when.toString(QStringLiteral("yyyyMMdd_hhmmss")));
    // A header the library never finished (a killed program) is put right first: a player would take it as empty.
    WavHeader::repair(temp);
    makePrivate(temp);
    if (target.isEmpty() || !FileWriter::moveIntoPlace(temp, target, nullptr)) return {};
    if (!incompleteCause.isEmpty()) markFile(target, incompleteCause);
    return QFileInfo(target).fileName();
}

QString CallRecording::setAside() {
    const QString keptAs = keepUnconfirmed(m_group.recordFolder(), m_group.tempRecordFile(), m_incomplete);
    if (!keptAs.isEmpty() && m_temp == m_group.tempRecordFile()) m_temp.clear();
    bool ok = false;
    const qint64 group = m_group.value().toLongLong(&ok);
    if (!keptAs.isEmpty() && ok) linkKeyed(group, keptAs);
    return keptAs;
}

QStringList CallRecording::keepLeftovers(const QString& baseFolder) {
    QStringList kept;
    QStringList folders{baseFolder};
    const QDir base(baseFolder);
    for (const QString& sub : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders.append(base.filePath(sub) + QLatin1Char('/'));
    for (const QString& folder : folders) {
        const QString temp = RecordingPaths::tempFile(folder);
        const QString keptAs = keepUnconfirmed(folder, temp);
        if (keptAs.isEmpty()) continue;
        kept.append(folder + keptAs);
        if (const qint64 group = groupOfFolder(folder)) linkKeyed(group, keptAs);
    }
    return kept;
}

void CallRecording::markFile(const QString& recording, const QString& cause) {
    // Read-only too: the list stats every recording and looks for a marker only beside a read-only one. Only the
    // write bits go: in the office share the seats' group still reads it.
    const QByteArray path = QFile::encodeName(recording);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) ::chmod(path.constData(), st.st_mode & 07555);
    QFile marker(RecordingPaths::incompleteMarker(recording));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    marker.write((QStringLiteral("录音不完整：") + cause + QLatin1Char('\n')).toUtf8());
    marker.close();
    makePrivate(marker.fileName());
}

void CallRecording::linkKeyed(qint64 group, const QString& keptName) {
    try {
        SeatClaims::program().linkRecording(group, QFileInfo(keptName).completeBaseName());
    } catch (const DbError&) {
        // Out of reach: the recording is kept under its name all the same, and found by it in the group's folder.
    }
}

qint64 CallRecording::groupOfFolder(const QString& folder) {
    const QString name = QDir(folder).dirName();
    if (name.isEmpty()) return 0;
    try {
        Query q;
        q.add(QStringLiteral("select Uniqid from _Group where GroupName=") + SqlText::literal(name));
        q.open();
        const qint64 id = q.eof() ? 0 : q.fieldAsInteger(0);
        q.close();
        return id;
    } catch (const DbError&) {
        return 0;
    }
}

void CallRecording::done() {
    m_byHand = false;
    m_temp.clear();
    newCall();
}

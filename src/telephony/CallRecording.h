#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class SelectedGroup;

// The automatic recording of a booking call, in the group's temporary file from the end of the batch sequence to the
// end of the call. It belongs to the passengers that sequence keyed. When the call ends it stops, and until an order
// number is confirmed for it it is kept beside the others under a name that says so, with the time it was recorded
// ("未确认录音_yyyyMMdd_hhmmss.wav"); the confirmation then files it under the order number. A temporary recording
// that belongs to no call being confirmed (an earlier call never confirmed, or one left by a killed program) is never
// deleted and never filed under another call's order number. Every recording kept is a whole WAV file, private to
// the user, and the passengers keyed on its call are linked to it in the database.
class CallRecording {
public:
    explicit CallRecording(SelectedGroup& group);

    // A new batch sequence begins: whatever the temporary file holds is an earlier call's.
    void newCall();
    // The temporary file the next recording goes to, an earlier call's recording there set aside first.
    // keptAs receives the name it was kept under (empty when there was none). Empty when the group has no folder or
    // the earlier recording could not be moved.
    QString prepare(QString& keptAs);
    // The recording into prepare()'s file has started, for these passengers.
    void started(const QList<qint64>& passengers);
    // The operator started recording into the temporary file by hand during this call: it belongs to whichever
    // passengers this call confirms, and a batch sequence starting now does not make it an earlier call's.
    void startedByHand();
    // A recording of this call runs into the group's temporary file.
    bool running() const { return !m_temp.isEmpty(); }
    // The recording stopped growing while the call went on; why, in plain words. It is kept and filed as incomplete.
    void markIncomplete(const QString& cause);
    QString incompleteCause() const { return m_incomplete; }
    // The call ended and the library has stopped its recording: it is kept at once as an unconfirmed recording.
    // Its new file name, or empty when there was none or it could not be moved (then it stays where it is).
    QString callEnded();
    // True when the group's temporary file, or the recording kept at the end of this call, is the recording of a
    // call of one of these passengers.
    bool belongsTo(const QList<qint64>& booked) const;
    // The file of this call's recording for these passengers, its header made whole: the temporary file while it
    // runs, the kept one after the call ended; empty when it is not theirs or not there.
    QString recordingOf(const QList<qint64>& booked) const;
    // Keeps the group's temporary file as an unconfirmed recording; its new file name, or empty when there was none
    // or it could not be moved (then it stays where it is).
    QString setAside();
    // The recording has been filed or set aside.
    void done();
    const SelectedGroup& group() const { return m_group; }

    // Keeps a temporary recording found in folder (one left by a killed program) as an unconfirmed recording,
    // its header made whole; its new file name, or empty when there was none or it could not be moved.
    static QString keepUnconfirmed(const QString& folder, const QString& temp, const QString& incompleteCause = {});
    // Every temporary recording under the recording base folder (one per group folder, and the base's own), kept as
    // unconfirmed recordings; their new paths. Run at start, before any recording: whatever is there then was left
    // by an earlier run.
    static QStringList keepLeftovers(const QString& baseFolder);
    // Puts the marker beside a recording that says it is incomplete, and why (RecordingPaths::incompleteMarker).
    static void markFile(const QString& recording, const QString& cause);

private:
    // The passengers of a group keyed on the call a kept recording heard (this run's, or a killed run's) play it until
    // an operator books or releases them. Quietly nothing when the store is out of reach: the recording keeps its name.
    static void linkKeyed(qint64 group, const QString& keptName);
    // The group whose recording folder this is; 0 for none.
    static qint64 groupOfFolder(const QString& folder);

    SelectedGroup& m_group;
    QString m_temp;             // where the current call's recording runs; empty when none does
    QString m_kept;             // where it was kept when its call ended; empty before
    QSet<qint64> m_passengers; // whom it belongs to
    QString m_incomplete;      // why it is incomplete; empty while it is whole
    bool m_byHand = false;
};

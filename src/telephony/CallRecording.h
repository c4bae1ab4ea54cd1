#pragma once
#include <QList>
#include <QSet>
#include <QString>

class SelectedGroup;

// The automatic recording of a booking call, in the group's temporary file from the end of the batch sequence to the
// order confirmation. It belongs to the passengers that sequence keyed. A temporary recording that belongs to no
// call being confirmed (an earlier call never confirmed, or one left by an earlier run of the program) is never
// deleted and never filed under another call's order number: it is kept beside the others under a name that says
// so, with the time it was recorded ("未确认录音_yyyyMMdd_hhmmss.wav"), and the passengers keyed on its call are linked
// to it in the database.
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
    // True when the group's temporary file is the recording of a call of one of these passengers.
    bool belongsTo(const QList<qint64>& booked) const;
    // Keeps the group's temporary file as an unconfirmed recording; its new file name, or empty when there was none
    // or it could not be moved (then it stays where it is).
    QString setAside();
    // The recording has been filed or set aside.
    void done();
    const SelectedGroup& group() const { return m_group; }

private:
    void linkKeyed(const QString& baseName);

    SelectedGroup& m_group;
    QString m_temp;             // where the current call's recording runs; empty when none does
    QSet<qint64> m_passengers; // whom it belongs to
    bool m_byHand = false;
};

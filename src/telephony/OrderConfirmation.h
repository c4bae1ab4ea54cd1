#pragma once
#include "passengers/PassengerModel.h"

#include <QString>

#include <functional>
#include <vector>

class BatchDialer;
class CallRecording;
class PassengerList;
class SelectedGroup;
class TelephonyPanel;
class UboxApi;
class UboxConnection;

// Confirms the order number the booking line announced: the ticked passengers are stored as booked under it and the
// call's recording is stopped and filed as order number + ".wav" in the group's recording folder, or in its folder in
// the office share when one is set.
class OrderConfirmation {
public:
    OrderConfirmation(UboxApi& api, UboxConnection& connection, TelephonyPanel& panel, SelectedGroup& group,
                      CallRecording& recording, PassengerList& list);

    // Asked before anything is booked: a non-empty answer is shown and nothing is booked (a batch whose call ended
    // before its last key).
    void setRefusal(std::function<QString()> refusal) { m_refusal = std::move(refusal); }
    // The batch whose call is confirmed: who was keyed on it, and who was taken from it while this seat was away.
    void setBatch(BatchDialer* batch) { m_batch = batch; }

    void ComfirmOrderIDClick();
    // Enter in the order-number box confirms; true when the key was taken.
    bool InputOrderIDKeyPress(int key);

    // The one statement that books the passengers.
    static QString bookingStatement(const QString& order, const QList<qint64>& ids);

private:
    // What a marked row showed before, to put back when nothing gets booked.
    struct Marked {
        qint64 uniqid;
        QString caption;
        int statusIcon;
        QString orderId;
        bool ticked;
        bool selected;
    };
    void restore(const std::vector<Marked>& marked);
    // One question, default No, when the ticked passengers are not exactly those keyed on the current call; false
    // when the operator did not say yes.
    bool askAboutCall(const QString& order, const QList<qint64>& ticked, const QList<qint64>& taken);
    // One question for all ticked passengers that have an order number already (seenAt: where each was in the
    // list); false on No.
    bool askReplacement(const QString& order, const QList<qint64>& ticked, const std::vector<int>& seenAt);
    // The kept recording of the earlier call on which all of ids were keyed unconfirmed (SeatClaims::RunningRecording
    // when it is still this seat's temporary file); empty when none is known.
    QString keptRecordingOf(const QList<qint64>& ids);
    // The call's recording (or kept, the recording of the earlier call the passengers were keyed on) filed under order.
    void fileRecording(const QString& order, const QList<qint64>& booked, const QString& kept);
    void setAsideTemp(const QString& order, const QString& temp);
    // Files a recording under the order number (in the office share when there is one), with its incomplete marker.
    void fileFile(const QString& source, const QString& order, const QString& incompleteCause);
    // The booked rows' recording cells (seenAt: where each row was in the list).
    void showRecordingFlags(const QString& order, const QList<qint64>& booked, const std::vector<int>& seenAt);

    UboxApi& m_api;
    UboxConnection& m_connection;
    TelephonyPanel& m_panel;
    SelectedGroup& m_group;
    CallRecording& m_recording;
    PassengerList& m_list;
    std::function<QString()> m_refusal;
    BatchDialer* m_batch = nullptr;
};

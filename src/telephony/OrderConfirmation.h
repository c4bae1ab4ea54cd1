#pragma once
#include "passengers/PassengerModel.h"

#include <QString>

#include <functional>
#include <vector>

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
    void fileRecording(const QString& order, const QList<qint64>& booked);
    void showRecordingFlags(const QString& order, const QList<qint64>& booked);

    UboxApi& m_api;
    UboxConnection& m_connection;
    TelephonyPanel& m_panel;
    SelectedGroup& m_group;
    CallRecording& m_recording;
    PassengerList& m_list;
    std::function<QString()> m_refusal;
};

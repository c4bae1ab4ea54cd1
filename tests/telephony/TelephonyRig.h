#pragma once
#include "FakeUbox.h"
#include "common/DebugMemo.h"
#include "common/Prompt.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerModel.h"
#include "passengers/PassengerPanel.h"
#include "passengers/ProcessPanel.h"
#include "support/TestFolder.h"
#include "telephony/TelephonyController.h"
#include "telephony/TelephonyPanel.h"

#include <QWidget>

#include <memory>

// A group whose trip and name the test sets; its recording paths come from the one path builder.
class FakeGroup : public SelectedGroup {
public:
    QString value() const override { return uniqid; }
    QString name() const override { return groupName; }
    int index() const override { return uniqid.isEmpty() ? -1 : 0; }
    QString trainNumber() const override { return train; }
    QString date() const override { return day; }
    QString fromStation() const override { return from; }
    QString toStation() const override { return to; }
    QString recordFolder() const override;
    QString tempRecordFile() const override;
    void blankTripFields() override {}

    QString uniqid = QStringLiteral("1");
    QString groupName = QStringLiteral("春运一组");
    QString train = QStringLiteral("G1234");
    QString day = QStringLiteral("0105");
    QString from = QStringLiteral("12");
    QString to = QStringLiteral("345");
};

// One passenger row as the list shows it.
struct Passenger {
    qint64 uniqid;
    int status;
    QString name;
    QString cardId;
    QString orderId = {};
    bool ticked = false;
};

// The telephony room in a fresh program folder: a window holding the panel, the memo and the passenger list, and a
// controller over a scripted box library.
class TelephonyRig {
public:
    // Over a scripted library unless another is given (then ubox is null).
    explicit TelephonyRig(std::unique_ptr<UboxApi> api = nullptr);
    ~TelephonyRig();

    // Replaces the list's rows (as a reload does).
    void setPassengers(const std::vector<Passenger>& list);
    // Stores the passengers in _Customer as well (group 1), as every batch needs: it writes down whom it keys.
    void storePassengers(const std::vector<Passenger>& list);
    // The current call as if a batch had keyed these passengers in full (every key out, no confirmation yet).
    void keyedOnCall(const QList<qint64>& ids) { ctl->batch.m_keyed = ids; }
    // The same for the ticked passengers.
    void tickedKeyedOnCall();
    // Adds a row to the list's highlight, as a click with Ctrl does.
    void select(int row);
    // The connection as after a successful open and "device found" with this handle.
    void markOpen(int32_t handle = 5);
    // Delivers the events the library's thread has queued.
    static void deliverEvents();
    // The memo's lines after its first line "_Debug".
    QStringList memoLines() const;
    QString monitor(int row) const { return model().subItem(row, PassengerRow::Monitor); }
    PassengerModel& model() const { return passengers->model(); }
    std::vector<int> selected() const { return passengers->selectedRows(); }
    // Waits, as a clerk listening to the line would, until the far end has spoken and then gone quiet; false when
    // that did not happen within 30 s.
    static bool promptOver(UboxApi& api);
    // Texts of the prompts shown so far.
    static QStringList shown() { return Prompt::Test::texts(); }

    TestFolder folder;
    FakeGroup group;
    std::unique_ptr<QWidget> window;
    DebugMemo* memo;
    TelephonyPanel* panel;
    ProcessPanel* process;
    PassengerPanel* passengers;
    FakeUbox* ubox = nullptr;
    std::unique_ptr<TelephonyController> ctl;
};

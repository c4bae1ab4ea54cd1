/*
 * Builds the telephony widgets with a controller over them and puts both into states that would
 * otherwise need a dialed call. Passengers go from a test's list into _Customer and then into the
 * list model, from which ticks and ids are read back. The shortcuts write the controller's own
 * fields, so ctl must still be alive.
 */
#include "TelephonyRig.h"

#include "common/RecordingPaths.h"
#include "datastore/SqlText.h"
#include "telephony/MenuPacing.h"
#include "telephony/PacingSettings.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QTest>

QString FakeGroup::recordFolder() const {
    return RecordingPaths::groupFolder(groupName);
}
QString FakeGroup::tempRecordFile() const {
    return RecordingPaths::tempFile(recordFolder());
}

TelephonyRig::TelephonyRig(std::unique_ptr<UboxApi> api) : window(std::make_unique<QWidget>()) {
    window->setObjectName(QStringLiteral("frmMain"));
    auto* layout = new QHBoxLayout(window.get());
    process = new ProcessPanel(window.get());
    passengers = new PassengerPanel(group, *process, window.get());
    memo = new DebugMemo(window.get());
    panel = new TelephonyPanel(window.get());
    layout->addWidget(passengers);
    layout->addWidget(memo);
    layout->addWidget(panel);
    if (!api) {
        auto fake = std::make_unique<FakeUbox>();
        // Taken before the move, which leaves fake empty; ubox only borrows the object.
        ubox = fake.get();
        api = std::move(fake);
    }
    ctl = std::make_unique<TelephonyController>(std::move(api), *panel, *memo, *passengers, group);
}

TelephonyRig::~TelephonyRig() {
    // The controller goes first, while the widgets it was given still exist; events still queued
    // are then delivered with window and folder in place.
    ctl.reset();
    deliverEvents();
}

void TelephonyRig::setPassengers(const std::vector<Passenger>& list) {
    std::vector<PassengerRow> rows;
    for (const Passenger& p : list) {
        PassengerRow r;
        r.caption = PassengerModel::statusText(p.status);
        r.statusIcon = p.status;
        // Counted before the row is added: the first passenger finds 0 rows and gets 1.
        r.sub[PassengerRow::Seq] = QString::number(rows.size() + 1);
        r.sub[PassengerRow::Name] = p.name;
        r.sub[PassengerRow::CardID] = p.cardId;
        r.sub[PassengerRow::Recording] = QStringLiteral("无");
        r.sub[PassengerRow::OrderID] = p.orderId;
        r.sub[PassengerRow::Uniqid] = QString::number(p.uniqid);
        r.ticked = p.ticked;
        rows.push_back(r);
    }
    model().setRows(std::move(rows));
}

void TelephonyRig::storePassengers(const std::vector<Passenger>& list) {
    for (const Passenger& p : list) {
        // Stored again (a test over the fixture's passengers) it replaces the row the fixture stored.
        folder.exec(QStringLiteral("delete from _Customer where Uniqid=%1").arg(p.uniqid));
        // Each row gets Seq '1' here, unlike the list's running number, and group 1, which is
        // FakeGroup's uniqid unless a test changes it.
        folder.exec(QStringLiteral("insert into _Customer (Uniqid, Seq, CustomerName, CardID, uGroup, Status, OrderID) "
                                   "values (%1, '1', %2, %3, 1, %4, %5)")
                        .arg(p.uniqid)
                        .arg(SqlText::literal(p.name), SqlText::literal(p.cardId))
                        .arg(p.status)
                        .arg(SqlText::literal(p.orderId)));
    }
    setPassengers(list);
}

// Copies the ticked ids now, so unticking a row afterwards does not change who counts as keyed.
void TelephonyRig::tickedKeyedOnCall() {
    QList<qint64> ids;
    for (int r : model().tickedRows())
        ids.append(model().uniqid(r));
    keyedOnCall(ids);
}

void TelephonyRig::select(int row) {
    passengers->RzListView->selectionModel()->select(model().index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Sets the state without calling the library, so the call log gains no entry.
void TelephonyRig::markOpen(int32_t handle) {
    ctl->connection.UboxOpened = true;
    ctl->connection.UboxHandle = handle;
}

void TelephonyRig::deliverEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QStringList TelephonyRig::memoLines() const {
    return memo->lines().mid(1);
}

bool TelephonyRig::promptOver(UboxApi& api) {
    MenuPacing pacing(api);
    PacingSettings follow;
    follow.mode = PacingSettings::Mode::FollowMenu;
    pacing.setSettings(follow);
    pacing.begin(false, 60000);
    // qWaitFor keeps the event loop running between checks and returns at the first Go; another
    // verdict counts as not yet.
    return QTest::qWaitFor([&] { return pacing.verdict() == MenuPacing::Verdict::Go; }, 30000);
}

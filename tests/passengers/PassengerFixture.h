#pragma once
#include "groups/SelectedGroup.h"
#include "passengers/PassengerPanel.h"
#include "passengers/ProcessPanel.h"
#include "support/TestFolder.h"

#include <QComboBox>
#include <QWidget>

#include <initializer_list>
#include <memory>

// The selected group as the passenger room sees it, without the group bar.
class FakeGroup : public SelectedGroup {
public:
    QString id;
    QString groupName;
    QString folder;
    bool blanked = false;
    int adminOpened = 0;

    QString value() const override { return id; }
    QString name() const override { return groupName; }
    int index() const override { return id.isEmpty() ? -1 : 0; }
    QString trainNumber() const override { return blanked ? QString() : QStringLiteral("K1"); }
    QString date() const override { return blanked ? QString() : QStringLiteral("0305"); }
    QString fromStation() const override { return blanked ? QString() : QStringLiteral("1"); }
    QString toStation() const override { return blanked ? QString() : QStringLiteral("2"); }
    QString recordFolder() const override { return folder; }
    QString tempRecordFile() const override { return folder + QStringLiteral("RecordWav.~tmp"); }
    void blankTripFields() override { blanked = true; }
    void openAdmin() override { ++adminOpened; }
};

// A fresh program folder with one group "一团" selected and the passenger panel of a main window over it.
struct PassengerFixture {
    PassengerFixture();
    ~PassengerFixture();

    qint64 addPassenger(const QString& seq, const QString& name, const QString& card, int status = 0,
                        const QString& orderId = {}, const QString& remark = {}, qint64 group = -1);
    // An empty recording file for orderId in the group's folder.
    void touchRecording(const QString& orderId);
    bool recordingExists(const QString& orderId) const;
    void load();
    void select(std::initializer_list<int> rows);
    // Row of the list with the passenger's Uniqid.
    int rowOf(qint64 id) const { return panel->model().rowOfUniqid(id); }
    QString field(qint64 id, const QString& column);
    // Makes every later update of _Customer fail in the engine with the text "磁盘故障".
    void breakUpdates();

    TestFolder folder;
    FakeGroup group;
    qint64 groupId = 0;
    std::unique_ptr<QWidget> window;
    ProcessPanel* progress = nullptr;
    PassengerPanel* panel = nullptr;
    QComboBox* selector = nullptr;
};

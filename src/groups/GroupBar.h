#pragma once
#include "groups/SelectedGroup.h"

#include <QComboBox>
#include <QWidget>

class TfrmGroupAdmin;

// The group selector and the four read-only trip fields of the main window's toolbar.
class GroupBar : public QWidget, public SelectedGroup {
    Q_OBJECT
public:
    explicit GroupBar(QWidget* parent = nullptr);

    // Reloads the selector and trip fields, newest group first, and selects the newest without a change event.
    void GetGroupList();
    // The operator picked a group: trip fields, recording paths, then groupChanged() for the passenger list.
    void GrouplistChange();
    // Opens the group administration window modally; afterwards the groups are reloaded, the newest is selected and
    // groupChanged() reloads the passenger list.
    void AccountAdminClick();
    // Recomputes the recording folder and temporary file of the selected group, always from RecordSave/.
    void updateRecordPaths();

    // The administration window, created on first use and kept for the rest of the run.
    TfrmGroupAdmin* groupAdmin();

    QString value() const override;
    QString name() const override;
    int index() const override;
    QString trainNumber() const override;
    QString date() const override;
    QString fromStation() const override;
    QString toStation() const override;
    QString recordFolder() const override { return m_recordFolder; }
    QString tempRecordFile() const override { return m_tempFile; }
    void blankTripFields() override;
    void openAdmin() override { AccountAdminClick(); }
    // The group dialog straight away, as 添加新分组 in the administration does; afterwards as AccountAdminClick.
    void NewGroupClick();
    bool hasGroups() const { return Grouplist->count() > 0; }

    QComboBox* Grouplist;
    QComboBox* TrainNumber;
    QComboBox* nDate;
    QComboBox* nFromStation;
    QComboBox* nToStation;

signals:
    // The selected group changed (an operator's pick, or the reload after administration): the passenger list
    // reloads.
    void groupChanged();

private:
    void reloadAfterAdmin();

    QString m_recordFolder;
    QString m_tempFile;
    TfrmGroupAdmin* m_admin = nullptr;
};

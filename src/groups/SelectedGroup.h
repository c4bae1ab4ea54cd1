#pragma once
#include <QString>

// What other rooms read of the group the operator works on.
class SelectedGroup {
public:
    virtual ~SelectedGroup() = default;
    virtual QString value() const = 0; // the group's Uniqid as text; empty when there is no group
    virtual QString name() const = 0;  // trimmed name
    virtual int index() const = 0;     // -1 when there is no group
    virtual QString trainNumber() const = 0;
    virtual QString date() const = 0; // four characters, e.g. "0305"
    virtual QString fromStation() const = 0;
    virtual QString toStation() const = 0;
    // Folder of this group's recordings (program folder + "RecordSave/" + name + "/") and the temporary recording;
    // both empty when the group's name cannot name a folder (see RecordingPaths).
    virtual QString recordFolder() const = 0;
    virtual QString tempRecordFile() const = 0;
    // Blanks the displayed trip texts (the passenger list does this when there is no group).
    virtual void blankTripFields() = 0;
    // Opens the group administration, where groups are made (nothing where there is none to open).
    virtual void openAdmin() {}
};

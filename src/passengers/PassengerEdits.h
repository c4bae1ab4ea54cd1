#pragma once
#include <QString>

class PassengerPanel;

// The context menu's "修改乘客信息" commands: each changes one field of the first selected passenger, in the
// database and then in its row. The value is taken as entered: not trimmed, empty allowed.
class PassengerEdits {
public:
    explicit PassengerEdits(PassengerPanel& panel) : m_panel(panel) {}

    void N23Click(); // name
    void N24Click(); // ID-card number
    void N25Click(); // order number, renaming its recording
    void N26Click(); // remark

private:
    // The first selected row, or -1 after telling the operator there is none.
    int firstSelectedRow();
    void editField(const QString& caption, const QString& prompt, int sub, const QString& column);
    // Moves the recording of oldId to newId after asking, in the folder that holds it (the group's, or its folder in
    // the office share); false when the change must not go on (declined, or the recording cannot be moved, which the
    // operator has been told). *movedIn names the folder when a file was moved, else is empty.
    bool moveRecording(const QString& oldId, const QString& newId, QString* movedIn);

    PassengerPanel& m_panel;
};

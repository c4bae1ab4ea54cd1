#pragma once
#include <QString>

#include <vector>

class PassengerPanel;

// The passenger list's context-menu commands that select, tick, re-status, delete and reload rows.
// Rows change in place together with the database; only the reload replaces them.
class PassengerCommands {
public:
    explicit PassengerCommands(PassengerPanel& panel) : m_panel(panel) {}

    void N13Click(); // select every row
    void N14Click(); // tick every row
    void N15Click(); // untick every row
    void N17Click(); // tick the selected rows
    void N18Click(); // untick the selected rows
    // The four status items; tag = status code.
    void NSetStatus0Click(int tag);
    // Status of the selected rows: 0 unprocessed, 1 suspended, 2 booked, 3 unprocessed with the order number
    // cleared. The rows change only once the statement has stored the change.
    void SetStatus(int code);
    void N2Click(); // delete the selected passengers
    // The selected passengers keyed on a call never confirmed: an operator listened to the call's recording and
    // says it booked nothing. Asked once; they are then unprocessed passengers like any other.
    void ReleaseKeyedClick();
    void R2Click(); // reload

    // Uniqid values of the rows at positions, joined by "," for an "in (...)" condition.
    QString uniqidList(const std::vector<int>& positions) const;

private:
    PassengerPanel& m_panel;
};

#pragma once
#include <QString>

class PassengerList;
class SelectedGroup;
class TelephonyPanel;

// Prepares the answers the booking line's voice menu asks for in the large digit display: the trip of the selected
// group, the number of passengers (ticking them) and a passenger's ID number. It sends nothing itself.
class TripComposer {
public:
    TripComposer(TelephonyPanel& panel, SelectedGroup& group, PassengerList& list);

    void TB1Click();            // train number, digits only
    void TB2Click();            // date
    void RzToolButton29Click(); // boarding station
    void RzToolButton30Click(); // arrival station
    void TB0Click();            // passenger count: ticks up to the spin box's value of unprocessed passengers
    void RzListViewDblClick();  // ID number of the first highlighted passenger

private:
    void showTrip(const QString& title, const QString& value);

    TelephonyPanel& m_panel;
    SelectedGroup& m_group;
    PassengerList& m_list;
};

#pragma once
#include <QString>

#include <vector>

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
    // Passenger count: ticks up to the spin box's value of unprocessed passengers (claimed first on the office
    // server) and says whom it ticked and which ticks it took away, in the status bar.
    void TB0Click();
    void RzListViewDblClick();  // ID number of the first highlighted passenger
    // What the last passenger count said.
    const QString& lastSaid() const { return m_lastSaid; }

private:
    void showTrip(const QString& title, const QString& value);
    void tellTicked(const std::vector<int>& before, const std::vector<int>& ticked);

    TelephonyPanel& m_panel;
    SelectedGroup& m_group;
    PassengerList& m_list;
    QString m_lastSaid;
};

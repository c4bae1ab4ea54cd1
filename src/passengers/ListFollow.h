#pragma once
class PassengerPanel;

// Reads the passenger list again after another seat changed it, keeping what this operator has on screen: the
// ticks, the highlighted rows, the current row and the scroll position (rows are found again by Uniqid), and marks
// the passengers other seats hold.
namespace ListFollow {
void reload(PassengerPanel& panel);
}

#pragma once
#include <vector>

class PassengerModel;
class PassengerPanel;

// What the telephony room does with the passenger list: its rows (through the shared model) and the highlight.
class PassengerList {
public:
    explicit PassengerList(PassengerPanel& panel);

    PassengerModel& model();
    // Highlighted rows, top to bottom.
    std::vector<int> selectedRows() const;
    bool isSelected(int row) const;
    // For each row, whether it is highlighted.
    std::vector<bool> selectedFlags() const;
    // Adds the rows to the highlight or takes them out; other rows keep theirs.
    void setSelected(int row, bool selected);
    void setSelected(const std::vector<int>& rows, bool selected);

private:
    PassengerPanel& m_panel;
};

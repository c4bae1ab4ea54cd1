#pragma once
#include <QProgressBar>
#include <QTimer>

class PassengerPanel;

// The selected group's progress at a glance: booked passengers out of all of the group's, as a bar with the counts.
// Counted in the store, not in the list, so a status filter or a search in the list does not change it; recounted
// once after each burst of list changes (a reload, a confirmed order, a status set by hand).
class GroupProgress : public QProgressBar {
    Q_OBJECT
public:
    explicit GroupProgress(PassengerPanel& panel, QWidget* parent = nullptr);

    // Counts again now.
    void refresh();
    int booked() const { return m_booked; }
    int total() const { return m_total; }

private:
    PassengerPanel& m_panel;
    QTimer m_settle;
    int m_booked = 0;
    int m_total = 0;
    qint64 m_group = -1; // whose counts these are
};

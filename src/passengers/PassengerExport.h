#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class PassengerModel;
class PassengerPanel;

// "选中项另存为...": the selected rows, as the list shows them, to a comma-separated file or an .xlsx workbook
// (chosen by the name's extension).
class PassengerExport {
public:
    explicit PassengerExport(PassengerPanel& panel) : m_panel(panel) {}

    void N20Click();

    // The name proposed for the file: "Order" + yyyymmddhhmmss (24-hour clock) + ".csv".
    static QString proposedName(const QDateTime& at);
    // Per row its caption and sub-items 0 to 6, as the list shows them. The CSV file holds the header of the eight
    // column titles, then these joined by ",", a field that holds a comma, a quote or a line break in quotes (as
    // office suites read them), GB18030 with CR LF; the .xlsx export writes them as text cells, on a sheet named
    // after the group.
    static QStringList fields(const PassengerModel& model, int row);

private:
    PassengerPanel& m_panel;
};

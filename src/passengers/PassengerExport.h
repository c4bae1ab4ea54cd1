#pragma once
#include <QByteArray>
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
    // The header of the eight column titles, then per row its caption and sub-items 0 to 6, joined by "," and
    // written as shown: nothing is quoted, so a comma inside a cell makes an extra field.
    static QStringList lines(const PassengerModel& model, const std::vector<int>& rows);
    // Per row its caption and sub-items 0 to 6, as the list shows them; the .xlsx export writes these as text cells.
    static QList<QStringList> table(const PassengerModel& model, const std::vector<int>& rows);
    // The file's bytes: GB18030, every line ended by CR LF.
    static QByteArray fileBytes(const QStringList& lines);

private:
    PassengerPanel& m_panel;
};

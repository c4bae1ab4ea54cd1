// Passenger list load and passenger import at 100,000 passengers, each against a floor measured in the same run.
// Prints "BENCH <name> ours=<s> floor=<s> ratio=<r>" per figure; exits 1 when a ratio misses its goal.
#include "BenchData.h"
#include "Floors.h"

#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "datastore/Query.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerPanel.h"
#include "passengers/PassengerQuery.h"
#include "passengers/ProcessPanel.h"
#include "passengers/RecordingFlag.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

class BenchGroup : public SelectedGroup {
public:
    QString id, groupName, folder;
    QString value() const override { return id; }
    QString name() const override { return groupName; }
    int index() const override { return id.isEmpty() ? -1 : 0; }
    QString trainNumber() const override { return QStringLiteral("K1"); }
    QString date() const override { return QStringLiteral("0305"); }
    QString fromStation() const override { return QStringLiteral("1"); }
    QString toStation() const override { return QStringLiteral("2"); }
    QString recordFolder() const override { return folder; }
    QString tempRecordFile() const override { return RecordingPaths::tempFile(folder); }
    void blankTripFields() override {}
};

qint64 newGroup(TestFolder& folder, const QString& name) {
    folder.exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                               "values('%1','K1',305,1,2)")
                    .arg(name));
    return folder.scalar(QStringLiteral("select max(Uniqid) from _Group"));
}

bool report(const char* name, double ours, double floor, double goal) {
    const double ratio = ours / floor;
    std::printf("BENCH %s ours=%.3f floor=%.3f ratio=%.2f\n", name, ours, floor, ratio);
    std::fflush(stdout);
    if (ratio > goal)
        std::fprintf(stderr, "%s: ratio %.2f is above its goal %.2f\n", name, ratio, goal);
    return ratio <= goal;
}

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench-passengers: %s\n", qPrintable(what));
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
    // Best of several runs on both sides: the machine may be busy with other work, and the best run is the one
    // least disturbed by it.
    const int repeats = args.size() > 2 ? args.at(2).toInt() : 9;

    TestFolder folder;
    BenchGroup group;
    const qint64 listGroup = newGroup(folder, QStringLiteral("一团"));
    group.id = QString::number(listGroup);
    group.groupName = QStringLiteral("一团");
    group.folder = RecordingPaths::groupFolder(group.groupName);
    QDir().mkpath(group.folder);
    BenchData::fillGroup(listGroup, count, group.folder);
    const QString importPath = folder.path() + QStringLiteral("passengers.csv");
    BenchData::writeImportFile(importPath, count);
    const std::vector<BenchData::Passenger> importRows = BenchData::importRows(count);

    QWidget window;
    window.resize(1000, 640);
    auto* layout = new QHBoxLayout(&window);
    auto* progress = new ProcessPanel(&window);
    auto* panel = new PassengerPanel(group, *progress, &window);
    layout->addWidget(panel);
    window.show();
    app.processEvents();

    // list-load: the whole reload of the list against stepping the same query and testing for the recordings.
    const QString listSql = PassengerQuery::lines(listGroup, QStringLiteral("-1"), QString()).join(QLatin1Char('\n'));
    double listOurs = 1e9, listFloor = 1e9;
    for (int r = 0; r < repeats; ++r) {
        int rows = 0, present = 0;
        listFloor = std::min(listFloor, Floors::listLoad(listSql, group.folder, &rows, &present));
        QElapsedTimer t;
        t.start();
        panel->RefreshData(QString());
        listOurs = std::min(listOurs, Floors::seconds(t));
        app.processEvents(); // the list paints as it would in the running program
        int shownPresent = 0;
        for (int i = 0; i < panel->model().count(); ++i)
            shownPresent += panel->model().subItem(i, PassengerRow::Recording) == RecordingFlag::Present;
        if (panel->model().count() != count || rows != count || shownPresent != count / 4 + (count % 4 != 0))
            fail(QStringLiteral("list-load found %1 rows (%2 with recordings), the floor %3")
                     .arg(panel->model().count())
                     .arg(shownPresent)
                     .arg(rows));
    }

    // import: the whole command (reading, decoding, one insert per line, the reload) against one prepared insert
    // in one transaction.
    double importOurs = 1e9, importFloor = 1e9;
    for (int r = 0; r < std::max(1, repeats / 3); ++r) {
        const qint64 floorGroup = newGroup(folder, QStringLiteral("底线%1").arg(r));
        importFloor = std::min(importFloor, Floors::import(importRows, floorGroup));
        folder.exec(QStringLiteral("delete from _Customer where uGroup=%1").arg(floorGroup));

        const qint64 oursGroup = newGroup(folder, QStringLiteral("导入%1").arg(r));
        group.id = QString::number(oursGroup);
        Prompt::Test::answerText(importPath);
        Prompt::Test::answer(Prompt::Yes);
        QElapsedTimer t;
        t.start();
        panel->importer().ImportDetailClick();
        importOurs = std::min(importOurs, Floors::seconds(t));
        const QString said = Prompt::Test::shown().last().text;
        Prompt::Test::clearShown();
        if (said != QStringLiteral("导入成功,请确认. 共 %1 项").arg(count) || panel->model().count() != count)
            fail(QStringLiteral("import said \"%1\" and shows %2 rows").arg(said).arg(panel->model().count()));
        folder.exec(QStringLiteral("delete from _Customer where uGroup=%1").arg(oursGroup));
    }

    bool ok = report("list-load", listOurs, listFloor, 1.5);
    ok = report("import", importOurs, importFloor, 3.0) && ok;
    return ok ? 0 : 1;
}

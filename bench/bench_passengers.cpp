// What an operator does with a big group, each against a floor measured in the same run: start-up, memory per
// passenger, list load, keyword search, tick / untick / select all, a status change, an order confirmation and the
// import. Every figure is taken at a tenth of the passengers and at the full number, so a figure that grows faster
// than the list shows at once.
// Prints "BENCH <name> ours=<x> floor=<x> ratio=<r>" per figure (at the tenth as "<name>@<count>") and a
// "GROWTH" line per figure; exits 1 when a ratio at the full number misses its goal.
#include "BenchData.h"
#include "BenchParts.h"
#include "Floors.h"

#include "common/AppInfo.h"
#include "common/DebugMemo.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "passengers/PassengerListView.h"
#include "datastore/SqlText.h"
#include "datastore/TADOMain.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerCommands.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerPanel.h"
#include "passengers/PassengerQuery.h"
#include "passengers/ProcessPanel.h"
#include "passengers/RecordingFlag.h"
#include "support/TestFolder.h"
#include "telephony/CallRecording.h"
#include "telephony/OrderConfirmation.h"
#include "telephony/PassengerList.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using BenchParts::Best;
using BenchParts::newGroup;
using BenchParts::print;
using BenchParts::want;
using BenchGroup = BenchParts::Group;

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench-passengers: %s\n", qPrintable(what));
    std::exit(2);
}

struct Goal {
    const char* name;
    double ratio;
    double absolute; // seconds the program's own figure must stay under; 0 for none
};

const Goal goals[] = {
    {"start-up", 1.3, 0},      {"memory-per-passenger", 1.5, 0}, {"confirm", 1.2, 0},
    {"tick-all", 3.0, 0.1},    {"untick-all", 3.0, 0.1},         {"select-all", 1.5, 0.1},
    {"search", 1.1, 0},        {"status-change", 1.1, 0},        {"list-load", 1.1, 0},
    {"import", 1.15, 0},
};

using Figures = std::map<std::string, Best>;

// The program folder beside which the start-up runs copy the program: its database is the folder's own.
void placeProgram(const QString& folder) {
    for (const QString& file : {QStringLiteral(TRELWICK_PROGRAM), QStringLiteral(TRELWICK_BOX_LIBRARY)}) {
        const QString target = folder + QFileInfo(file).fileName();
        QFile::remove(target);
        if (!QFile::copy(file, target))
            fail(QStringLiteral("cannot copy %1 to %2").arg(file, folder));
    }
}

struct Launch {
    double seconds;
    double peakBytes;
};

// Starts program under the watcher on the benchmark's X display; the window with this title counts as shown.
Launch launch(const QString& program, const QString& title) {
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("BENCH_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    watch.setProcessEnvironment(env);
    watch.setWorkingDirectory(QDir::rootPath());
    watch.start(QStringLiteral(TRELWICK_WINDOW_WATCH), {title, QStringLiteral("400"), QStringLiteral("60"), program});
    if (!watch.waitForFinished(90000) || watch.exitCode() != 0)
        fail(QStringLiteral("start-up of %1: %2").arg(program, QString::fromLocal8Bit(watch.readAllStandardError())));
    const QStringList out = QString::fromLatin1(watch.readAllStandardOutput()).split(QLatin1Char(' '));
    if (out.size() != 2)
        fail(QStringLiteral("start-up of %1 printed nothing").arg(program));
    return {out.at(0).toDouble(), out.at(1).trimmed().toDouble() * 1024};
}

QString mainWindowTitle() { return AppInfo::ProductTitle + QStringLiteral(" V") + QStringLiteral(TRELWICK_VERSION_SHORT); }

// All figures at one size of the group; the program's peak memory with it shown and the text its rows hold (UTF-16
// bytes per passenger) go to *peak and *text.
Figures measure(int count, int repeats, double* peak, double* text) {
    Figures f;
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

    // start-up and memory: the real program, the big group being the newest, against a bare window plus the
    // splash's second plus the list-load floor (added once that is measured below).
    placeProgram(folder.path());
    const int launches = std::max(3, repeats / 2);
    *peak = 1e300;
    Best startUp;
    // The program opens the database file itself, and only one program at a time may: the benchmark lets go of it
    // meanwhile.
    TADOMain::instance().close();
    for (int r = 0; r < (want("start-up") || want("memory-per-passenger") ? launches : 0); ++r) {
        const Launch ours = launch(folder.path() + QFileInfo(QStringLiteral(TRELWICK_PROGRAM)).fileName(),
                                   mainWindowTitle());
        const Launch floor = launch(QStringLiteral(TRELWICK_FLOOR_WINDOW), QStringLiteral("bench-floor-window"));
        startUp.take(ours.seconds, floor.seconds);
        *peak = std::min(*peak, ours.peakBytes);
    }
    TADOMain::instance().openFile(folder.databasePath(), folder.password());
    *text =
        2.0 * double(folder.scalar(QStringLiteral("select sum(length(Uniqid)+length(coalesce(Seq,''))"
                                                  "+length(coalesce(CustomerName,''))+length(coalesce(CardID,''))"
                                                  "+length(uGroup)+length(Status)+length(coalesce(OrderID,''))"
                                                  "+length(coalesce(Remark,''))) from _Customer where uGroup=%1")
                                       .arg(listGroup))) /
        count;

    BenchParts::Screen screen(group);
    // A bare view of the list's own kind, set up as the list is.
    auto* floorView = new PassengerListView(&screen.window);
    screen.layout->insertWidget(1, floorView, 1);
    PassengerPanel* panel = screen.panel;
    TelephonyPanel* telephony = screen.telephony;
    PassengerList& list = screen.list;
    OrderConfirmation& confirmation = screen.confirmation;
    screen.show();
    PassengerModel& model = panel->model();

    // list-load: the whole reload of the list against stepping the same query and testing for the recordings.
    const QString listSql = PassengerQuery::lines(listGroup, QStringLiteral("-1"), QString()).join(QLatin1Char('\n'));
    for (int r = 0; r < repeats; ++r) {
        int rows = 0, present = 0;
        const double floor = Floors::listLoad(listSql, group.folder, &rows, &present);
        QElapsedTimer t;
        t.start();
        panel->RefreshData(QString());
        f["list-load"].take(Floors::seconds(t), floor);
        QApplication::processEvents(); // the list paints as it would in the running program
        int shownPresent = 0;
        for (int i = 0; i < model.count(); ++i)
            shownPresent += model.subItem(i, PassengerRow::Recording) == RecordingFlag::Present;
        if (model.count() != count || rows != count || shownPresent != count / 4 + (count % 4 != 0))
            fail(QStringLiteral("list-load found %1 rows (%2 with recordings), the floor %3")
                     .arg(model.count())
                     .arg(shownPresent)
                     .arg(rows));
    }
    if (startUp.ours < 1e300)
        f["start-up"].take(startUp.ours, startUp.floor + 1.0 + f["list-load"].floor);

    // search: a keyword found in a tenth of the names, against the same query stepped with the C API.
    const QString keyword = QStringLiteral("李");
    const QString searchSql = PassengerQuery::lines(listGroup, QStringLiteral("-1"), keyword).join(QLatin1Char('\n'));
    for (int r = 0; r < (want("search") ? repeats : 0); ++r) {
        int rows = 0, present = 0;
        const double floor = Floors::listLoad(searchSql, group.folder, &rows, &present);
        QElapsedTimer t;
        t.start();
        panel->RefreshData(keyword);
        f["search"].take(Floors::seconds(t), floor);
        QApplication::processEvents();
        if (model.count() != rows || rows == 0)
            fail(QStringLiteral("search shows %1 rows, the floor found %2").arg(model.count()).arg(rows));
    }
    panel->RefreshData(QString());
    QApplication::processEvents();

    // tick all, untick all, select all: each command and the repaint after it, against filling the flags and
    // resetting a bare model of as many rows showing the same texts, and its repaint.
    PassengerCommands& commands = panel->commands();
    const auto timed = [](const auto& command) {
        Floors::settle(); // nothing left over from the other side is painted on this side's time
        QElapsedTimer t;
        t.start();
        command();
        const double sync = Floors::seconds(t);
        Floors::settle();
        if (qEnvironmentVariableIsSet("BENCH_DETAIL"))
            std::fprintf(stderr, "  command %.4f, then events %.4f\n", sync, Floors::seconds(t) - sync);
        return Floors::seconds(t);
    };
    for (int r = 0; r < (want("tick-all") ? repeats : 0); ++r) {
        f["tick-all"].take(timed([&] { commands.N14Click(); }), Floors::flagsAndReset(*floorView, count, model));
        if (model.tickedRows().size() != size_t(count))
            fail(QStringLiteral("tick all left rows unticked"));
        f["untick-all"].take(timed([&] { commands.N15Click(); }), Floors::flagsAndReset(*floorView, count, model));
        if (!model.tickedRows().empty())
            fail(QStringLiteral("untick all left rows ticked"));
        f["select-all"].take(timed([&] { commands.N13Click(); }), Floors::flagsAndReset(*floorView, count, model));
        if (panel->selectedRows().size() != size_t(count))
            fail(QStringLiteral("select all left rows out"));
        panel->RzListView->clearSelection();
        QApplication::processEvents();
    }

    // status change: 10,000 selected (and ticked) rows spread over the list, against one update of those rows.
    const int changed = std::min(count, 10000);
    std::vector<int> spread;
    QList<qint64> spreadIds;
    for (int i = 0; i < changed; ++i) {
        spread.push_back(int(qint64(i) * count / changed));
        spreadIds.append(model.uniqid(spread.back()));
    }
    list.setSelected(spread, true);
    model.setTickedRows(spread, true);
    QApplication::processEvents();
    for (int r = 0; r < (want("status-change") ? repeats : 0); ++r) {
        const int code = 1 - r % 2;
        const double floor = Floors::statement(
            (QStringLiteral("Update _Customer Set Status=%1 where Uniqid in (").arg(1 - code) + SqlText::idList(spreadIds) +
             QLatin1Char(')'))
                .toUtf8());
        Prompt::Test::answer(Prompt::Yes);
        QElapsedTimer t;
        t.start();
        commands.SetStatus(code);
        f["status-change"].take(Floors::seconds(t), floor);
        Prompt::Test::clearShown();
        if (model.caption(spread.back()) != PassengerModel::statusText(code) || model.isTicked(spread.front()) ||
            folder.scalar(QStringLiteral("select count(*) from _Customer where uGroup=%1 and Status=%2 and Uniqid in (%3)")
                              .arg(listGroup)
                              .arg(code)
                              .arg(SqlText::idList(spreadIds))) != changed)
            fail(QStringLiteral("the status change did not mark and store its rows"));
        model.setTickedRows(spread, true);
    }
    panel->RzListView->clearSelection();
    QApplication::processEvents();

    // confirm: every row ticked and selected, none with an order number yet, against one update of them all.
    QList<qint64> allIds;
    for (int i = 0; i < model.count(); ++i)
        allIds.append(model.uniqid(i));
    const QByteArray confirmFloorSql = (QStringLiteral("update _Customer set status=2,OrderID='E78' where uniqid in (") +
                                        SqlText::idList(allIds) + QLatin1Char(')'))
                                           .toUtf8();
    for (int r = 0; r < (want("confirm") ? repeats : 0); ++r) {
        const double floor = Floors::statement(confirmFloorSql);
        folder.exec(QStringLiteral("update _Customer set OrderID='' where uGroup=%1").arg(listGroup));
        panel->RefreshData(QString());
        model.setAllTicked(true);
        panel->RzListView->selectAll();
        telephony->InputOrderID->setText(QStringLiteral("E77"));
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const bool asked = BenchParts::confirmClick(confirmation);
        f["confirm"].take(Floors::seconds(t), floor);
        if (!asked || !model.tickedRows().empty() || !panel->selectedRows().empty() ||
            model.subItem(count - 1, PassengerRow::OrderID) != QStringLiteral("E77") ||
            folder.scalar(QStringLiteral("select count(*) from _Customer where uGroup=%1 and OrderID='E77' and Status=2")
                              .arg(listGroup)) != count)
            fail(QStringLiteral("the confirmation did not book every ticked row"));
        QApplication::processEvents();
    }

    // import: the whole command (reading with its preview, the inserts, the reload) against one prepared insert per
    // passenger in one transaction.
    for (int r = 0; r < (want("import") ? std::max(1, repeats / 3) : 0); ++r) {
        const qint64 floorGroup = newGroup(folder, QStringLiteral("底线%1").arg(r));
        const double floor = Floors::import(importRows, floorGroup);
        folder.exec(QStringLiteral("delete from _Customer where uGroup=%1").arg(floorGroup));

        const qint64 oursGroup = newGroup(folder, QStringLiteral("导入%1").arg(r));
        group.id = QString::number(oursGroup);
        QString wrong;
        f["import"].take(BenchParts::importCommand(*panel, importPath, count, &wrong), floor);
        if (!wrong.isEmpty())
            fail(wrong);
        folder.exec(QStringLiteral("delete from _Customer where uGroup=%1").arg(oursGroup));
    }
    group.id = QString::number(listGroup);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, repeats] = BenchParts::sizes(app.arguments());
    if (qEnvironmentVariableIsEmpty("BENCH_DISPLAY"))
        fail(QStringLiteral("BENCH_DISPLAY names no X display for the start-up runs (tools/bench starts one)"));

    const int small = std::max(1, count / 10);
    double smallPeak = 0, smallText = 0, fullPeak = 0, fullText = 0;
    const Figures tenth = measure(small, repeats, &smallPeak, &smallText);
    for (const auto& [name, best] : tenth)
        if (best.ours < 1e300)
            print(name + "@" + std::to_string(small), best);
    Figures full = measure(count, repeats, &fullPeak, &fullText);
    // memory per passenger: what the program's peak grows by from a tenth of the passengers to all of them, per
    // passenger added, against the text those rows hold. Taken between two large groups, what the program needs
    // whatever the group (its code, fonts, caches) drops out, and the figure cannot fall below the rows' own text.
    if (count > small && smallPeak < 1e300 && fullPeak < 1e300)
        full["memory-per-passenger"].take((fullPeak - smallPeak) / (count - small), fullText);

    bool ok = true;
    for (const Goal& goal : goals) {
        if (!full.count(goal.name) || full.at(goal.name).ours >= 1e300)
            continue;
        const Best& b = full.at(goal.name);
        print(goal.name, b);
        const double ratio = b.ours / b.floor;
        if (ratio > goal.ratio) {
            std::fprintf(stderr, "%s: ratio %.2f is above its goal %.2f\n", goal.name, ratio, goal.ratio);
            ok = false;
        }
        if (goal.absolute > 0 && b.ours >= goal.absolute) {
            std::fprintf(stderr, "%s: %.3f s is not under %.3f s\n", goal.name, b.ours, goal.absolute);
            ok = false;
        }
    }
    // How each figure grows from a tenth of the passengers to all of them: about 10 for a linear command (about 1
    // for memory per passenger); well above the floor's growth means a command that is worse than linear.
    for (const Goal& goal : goals) {
        if (!full.count(goal.name) || full.at(goal.name).ours >= 1e300)
            continue;
        if (!tenth.count(goal.name))
            continue;
        const Best& a = tenth.at(goal.name);
        const Best& b = full.at(goal.name);
        std::printf("GROWTH %s %d->%d ours=x%.1f floor=x%.1f\n", goal.name, small, count, b.ours / a.ours,
                    b.floor / a.floor);
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

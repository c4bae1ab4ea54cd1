// Runs one operation of the real rooms against the database of a program folder, for the crash test to kill at a
// moment of its choosing:
//   crash-worker <program folder> import <csv file>    imports the file's passengers into group 1
//   crash-worker <program folder> confirm <order>      books every passenger of group 1 under order and files the
//                                                      group's temporary recording under it
//   crash-worker <program folder> delete <group id>    deletes the group with its passengers
// It prints "READY" once the database is open and the operation is about to start, then "DONE <microseconds>"
// (the operation's own time) when it has finished. Exit status 0 on success.
#include "FakeUbox.h"

#include "common/AppInfo.h"
#include "common/DebugMemo.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "datastore/TADOMain.h"
#include "groups/GroupStore.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerPanel.h"
#include "passengers/ProcessPanel.h"
#include "telephony/TelephonyController.h"
#include "telephony/TelephonyPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <memory>

namespace {

// Group 1 as the operator has it selected.
class GroupOne : public SelectedGroup {
public:
    explicit GroupOne(QString name) : m_name(std::move(name)) {}
    QString value() const override { return QStringLiteral("1"); }
    QString name() const override { return m_name; }
    int index() const override { return 0; }
    QString trainNumber() const override { return QStringLiteral("K1"); }
    QString date() const override { return QStringLiteral("0305"); }
    QString fromStation() const override { return QStringLiteral("1"); }
    QString toStation() const override { return QStringLiteral("2"); }
    QString recordFolder() const override { return RecordingPaths::groupFolder(m_name); }
    QString tempRecordFile() const override { return RecordingPaths::tempFile(recordFolder()); }
    void blankTripFields() override {}

private:
    QString m_name;
};

void say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: crash-worker <program folder> import|confirm|delete <argument>\n");
        return 2;
    }
    AppInfo::setProgramFolder(args.at(1));
    Prompt::Test::enable();
    if (!TADOMain::instance().DataModuleCreate()) {
        std::fprintf(stderr, "crash-worker: the database did not open: %s\n",
                     qPrintable(Prompt::Test::texts().join(QLatin1Char(' '))));
        return 1;
    }
    const QString action = args.at(2);
    const QString argument = args.at(3);

    GroupOne group(QStringLiteral("一团"));
    QWidget window;
    auto* process = new ProcessPanel(&window);
    auto* passengers = new PassengerPanel(group, *process, &window);
    auto* memo = new DebugMemo(&window);
    auto* panel = new TelephonyPanel(&window);
    TelephonyController controller(std::make_unique<FakeUbox>(), *panel, *memo, *passengers, group);

    QElapsedTimer clock;
    QString error;
    if (action == QStringLiteral("import")) {
        PassengerImport import(*passengers);
        say("READY");
        clock.start();
        import.importFile(argument, 1, &error);
    } else if (action == QStringLiteral("confirm")) {
        passengers->RefreshData(QString());
        PassengerModel& rows = passengers->model();
        QList<qint64> keyed;
        for (int i = 0; i < rows.rowCount(); ++i) {
            rows.setTicked(i, true);
            keyed.append(rows.uniqid(i));
        }
        // The temporary recording is this call's, as the batch sequence that keyed these passengers marks it.
        controller.recording.started(keyed);
        panel->InputOrderID->setText(argument);
        controller.connection.UboxOpened = true;
        controller.connection.UboxHandle = 5;
        // No batch of this run keyed them: the confirmation asks once, and is told yes.
        Prompt::Test::answer(Prompt::Yes);
        say("READY");
        clock.start();
        controller.confirmation.ComfirmOrderIDClick();
        const QStringList said = Prompt::Test::texts();
        if (said.size() == 1 && said[0].startsWith(QStringLiteral("以下乘客没有在本次通话中拨号：")))
            Prompt::Test::clearShown(); // that question was all it said
    } else if (action == QStringLiteral("delete")) {
        say("READY");
        clock.start();
        GroupStore::remove({argument.toLongLong()});
    } else {
        std::fprintf(stderr, "crash-worker: unknown action %s\n", qPrintable(action));
        return 2;
    }
    const qint64 took = clock.nsecsElapsed() / 1000;
    if (!error.isEmpty() || !Prompt::Test::shown().isEmpty()) {
        std::fprintf(stderr, "crash-worker: %s %s\n", qPrintable(error),
                     qPrintable(Prompt::Test::texts().join(QLatin1Char(' '))));
        return 1;
    }
    std::printf("DONE %lld\n", took);
    std::fflush(stdout);
    return 0;
}

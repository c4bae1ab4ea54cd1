#pragma once
#include "common/DebugMemo.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerPanel.h"
#include "passengers/ProcessPanel.h"
#include "sheets/preview/ImportPreview.h"
#include "support/TestFolder.h"
#include "telephony/CallRecording.h"
#include "telephony/OrderConfirmation.h"
#include "telephony/PassengerList.h"
#include "telephony/TelephonyPanel.h"
#include "telephony/UboxApi.h"
#include "telephony/UboxConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

// What the benchmark programs share: the group on screen, a telephone box that is not there, the best of several
// runs, the choice of figures and the printed line.
namespace BenchParts {

class Group : public SelectedGroup {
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

// No box is connected: the confirmation's stop of the recording is all it asks of the library.
class NoBox : public UboxApi {
public:
    int32_t open() override { return -1; }
    int32_t close() override { return 0; }
    int32_t softHookOff(int32_t) override { return -1; }
    int32_t productId(int32_t) override { return -1; }
    int32_t sendDtmf(int32_t, const QString&) override { return -1; }
    int32_t recordFile(int32_t, const QString&) override { return -1; }
    int32_t stopRecord(int32_t) override { return 0; }
    int32_t lineState(int32_t) override { return -1; }
    int32_t workMode() override { return -1; }
};

// The passenger list and the telephone panel with its confirmation, as the main window composes them, shown; a
// benchmark may put a view of its own between them (layout position 1).
struct Screen {
    explicit Screen(Group& group)
        : layout(new QHBoxLayout(&window)), progress(new ProcessPanel(&window)),
          panel(new PassengerPanel(group, *progress, &window)), telephony(new TelephonyPanel(&window)),
          memo(new DebugMemo(&window)), connection(box, *telephony, *memo), list(*panel), recording(group),
          confirmation(box, connection, *telephony, group, recording, list) {
        window.resize(1400, 640);
        layout->addWidget(panel, 1);
        layout->addWidget(telephony);
        memo->hide();
    }
    void show() {
        window.show();
        QApplication::processEvents();
    }

    QWidget window;
    QHBoxLayout* layout;
    ProcessPanel* progress;
    PassengerPanel* panel;
    TelephonyPanel* telephony;
    DebugMemo* memo;
    NoBox box;
    UboxConnection connection;
    PassengerList list;
    CallRecording recording;
    OrderConfirmation confirmation;
};

// The import command on path into the group on screen, answered as an operator would; the seconds it took. *said is
// empty when it stored count rows and the list shows them, else what went wrong.
inline double importCommand(PassengerPanel& panel, const QString& path, int count, QString* said) {
    Prompt::Test::answerText(path);
    // The operator's 确定 as soon as the preview has read the file.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* preview = qobject_cast<Sheets::ImportPreview*>(w);
            if (!preview || !preview->isVisible() || !preview->finished()) continue;
            answer.stop();
            preview->findChild<QPushButton*>(QStringLiteral("_OK"))->click();
        }
    });
    answer.start(1);
    QElapsedTimer t;
    t.start();
    panel.importer().ImportDetailClick();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const QString text = Prompt::Test::shown().last().text;
    Prompt::Test::clearShown();
    said->clear();
    if (text != QStringLiteral("导入成功,请确认. 共 %1 项").arg(count) || panel.model().count() != count)
        *said = QStringLiteral("import said \"%1\" and shows %2 rows").arg(text).arg(panel.model().count());
    return seconds;
}

// The confirmation's click, answered as an operator would: the ticked passengers were not keyed on a call (no batch
// runs), so it asks once whether to book them anyway, and is told yes. False when it asked anything else or more.
inline bool confirmClick(OrderConfirmation& confirmation) {
    Prompt::Test::clearShown();
    Prompt::Test::answer(Prompt::Yes);
    confirmation.ComfirmOrderIDClick();
    const QList<Prompt::Shown> shown = Prompt::Test::shown();
    Prompt::Test::clearShown();
    return shown.size() == 1 && shown.front().text.startsWith(QStringLiteral("以下乘客没有在本次通话中拨号：")) &&
           Prompt::Test::problems().isEmpty();
}

// The number of passengers and of runs a figure takes, from the command line (100,000 and 9 unless given).
inline std::pair<int, int> sizes(const QStringList& args) {
    return {args.size() > 1 ? args.at(1).toInt() : 100000, args.size() > 2 ? args.at(2).toInt() : 9};
}

// Best (lowest) of several runs, on both sides: the machine may be busy with other work, and the best run is the
// one least disturbed by it.
struct Best {
    double ours = 1e300, floor = 1e300;
    void take(double o, double f) {
        ours = std::min(ours, o);
        floor = std::min(floor, f);
    }
};

// BENCH_ONLY=<name>,<name>… limits a run to those figures while a change is being tried; tools/bench runs them all.
inline bool want(const char* name) {
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    return only.isEmpty() || only.split(QLatin1Char(',')).contains(QLatin1String(name));
}

inline void print(const std::string& name, const Best& b) {
    std::printf("BENCH %s ours=%.4g floor=%.4g ratio=%.2f\n", name.c_str(), b.ours, b.floor, b.ours / b.floor);
    std::fflush(stdout);
}

inline qint64 newGroup(TestFolder& folder, const QString& name) {
    folder.exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                               "values('%1','K1',305,1,2)")
                    .arg(name));
    return folder.scalar(QStringLiteral("select max(Uniqid) from _Group"));
}

} // namespace BenchParts

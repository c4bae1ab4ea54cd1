// The call on screen and the call's recording, from the events the box reports: the words under the panel, the
// recording that ends with its call and is kept at once, one that stops growing, and those a killed program left.
#include "TelephonyRig.h"

#include "common/AppInfo.h"
#include "common/RecordingPaths.h"
#include "common/WavHeader.h"
#include "passengers/RecordingFlag.h"
#include "telephony/CallRecording.h"
#include "telephony/CallView.h"
#include "telephony/UboxEventCallback.h"
#include "ubox/WavInfo.h"
#include "ubox/phonic_ubox_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A header as a recorder writes it when it starts: the sizes are filled in only when it finishes.
QByteArray unfinishedWav(int samples, uint32_t riff = 8, uint32_t data = 0) {
    QByteArray b;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](uint16_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    b.append("RIFF");
    u32(riff);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    b.append("data");
    u32(data);
    for (int i = 0; i < samples; ++i)
        u16(uint16_t(i * 37));
    return b;
}

} // namespace

class TestCall : public QObject {
    Q_OBJECT
    std::unique_ptr<TelephonyRig> rig;

    QString words() {
        rig->ctl->view.ClockTimerTimer();
        return rig->panel->CallWords->text();
    }
    void event(int code, int32_t status = 0, const QString& text = {}) {
        rig->ubox->status = {status, text};
        UboxEventCallback(5, code, 0, 0, 0, 0);
        TelephonyRig::deliverEvents();
    }
    // Dials the booking line and, unless answered is false, the far end answers.
    void dial(bool answered = true) {
        rig->ctl->dialer.DialNumber(QStringLiteral("95105105"));
        if (answered) event(29, 200, QStringLiteral("200 OK"));
    }
    // The batch for the ticked passengers, tick by tick to its end (bounded).
    void runBatch() {
        rig->panel->RzToolButton4->click();
        for (int i = 0; i < 200 && rig->ctl->batch.running(); ++i)
            rig->ctl->batch.TimerTimer();
        QVERIFY(!rig->ctl->batch.running());
    }
    QStringList unconfirmed() const {
        return QDir(rig->group.recordFolder()).entryList({QStringLiteral("未确认录音_*.wav")}, QDir::Files);
    }
    void confirm(const QString& order) {
        rig->panel->InputOrderID->setText(order);
        rig->panel->ComfirmOrderID->click();
    }

private slots:
    void init() {
        rig = std::make_unique<TelephonyRig>();
        rig->ubox->lineExtension = true;
    }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        rig.reset();
    }

    // Each step is one thing the operator does or the box reports; the words are what the panel then shows.
    void callInWords_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("said"); // the message shown on the way, if any
        const QString tls = QString::number(UBOX_LINE_TLS_FAILED);
        QTest::newRow("box closed") << QStringList{} << "未通话" << QString();
        QTest::newRow("box open, no call") << QStringList{"open"} << "未通话" << QString();
        QTest::newRow("dialing") << QStringList{"open", "dial"} << "正在呼叫 95105105" << QString();
        QTest::newRow("the far end rings") << QStringList{"open", "dial", "180"} << "振铃" << QString();
        QTest::newRow("answered") << QStringList{"open", "dial", "180", "29"} << "通话中 00:00" << QString();
        // A line that gives no answer signal: keys going into the call show it is answered.
        QTest::newRow("keys without an answer signal")
            << QStringList{"open", "dial", "keys"} << "通话中 00:00" << QString();
        QTest::newRow("far end hangs up")
            << QStringList{"open", "dial", "29", "30:1000"} << "已挂机（对方已挂机）" << QString();
        QTest::newRow("line lost during the call")
            << QStringList{"open", "dial", "29", "13"} << "已挂机（线路断开或注册已丢失）" << QString();
        QTest::newRow("hung up here") << QStringList{"open", "dial", "29", "hangup"} << "已挂机（本机已挂机）"
                                      << QString();
        // A dial that fails is said when it fails, not when a batch starts.
        QTest::newRow("busy") << QStringList{"open", "dial", "27:486"} << "已挂机（对方忙）"
                              << "呼叫95105105没有接通：对方忙。";
        QTest::newRow("TLS refused before any INVITE")
            << QStringList{"open", "dial", "27:" + tls} << "已挂机（加密连接（TLS）失败，服务器证书未通过验证）"
            << "呼叫95105105没有接通：加密连接（TLS）失败，服务器证书未通过验证。";
        QTest::newRow("recording during the call")
            << QStringList{"open", "dial", "29", "record"} << "通话中 00:00　录音中 00:00" << QString();
        QTest::newRow("the recording ends with the call")
            << QStringList{"open", "dial", "29", "record", "30:1000"} << "已挂机（对方已挂机）" << QString();
    }
    void callInWords() {
        QFETCH(QStringList, steps);
        QFETCH(QString, words);
        QFETCH(QString, said);
        for (const QString& step : steps) {
            const QStringList parts = step.split(QLatin1Char(':'));
            if (step == "open")
                rig->markOpen(5);
            else if (step == "dial")
                dial(false);
            else if (step == "180")
                rig->ubox->status = {180, QStringLiteral("180 Ringing")};
            else if (step == "keys")
                rig->panel->keypad[0]->click();
            else if (step == "hangup")
                rig->ctl->line.HangUpClick();
            else if (step == "record") {
                Prompt::Test::answerText(rig->group.tempRecordFile());
                rig->panel->RecordVoice->click();
                rig->ctl->follow.WatchTimerTimer();
            } else {
                event(parts[0].toInt(), parts.size() > 1 ? parts[1].toInt() : 0);
                continue;
            }
            this->words(); // every step is seen as it happens
        }
        QCOMPARE(this->words(), words);
        QStringList messages;
        for (const Prompt::Shown& p : Prompt::Test::shown())
            if (p.kind == QStringLiteral("message")) messages.append(p.text);
        QCOMPARE(messages, said.isEmpty() ? QStringList{} : QStringList{said});
    }

    void minutesAndSeconds_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("65") << 65 << "01:05";
        QTest::newRow("an hour") << 3600 << "60:00";
    }
    void minutesAndSeconds() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(CallView::minutesSeconds(seconds), text);
    }

    // A batch on no call, or on one that has ended, is refused at once with the reason: nothing is keyed or claimed.
    void batchNeedsARunningCall_data() {
        QTest::addColumn<bool>("dialed");
        QTest::addColumn<QString>("said");
        QTest::newRow("no call") << false << "没有正在进行的通话，没有拨号。请先拨打订票电话。";
        QTest::newRow("ended") << true << "通话已结束（对方已挂机），没有拨号。请重新拨打订票电话后再批量拨号。";
    }
    void batchNeedsARunningCall() {
        QFETCH(bool, dialed);
        QFETCH(QString, said);
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}});
        rig->markOpen(5);
        if (dialed) {
            dial();
            event(30, UBOX_LINE_FAR_END_HUNG_UP);
        }
        const int sends = int(rig->ubox->callsOf("send").size());
        rig->panel->RzToolButton4->click();
        QCOMPARE(rig->shown(), QStringList{said});
        QVERIFY(!rig->ctl->batch.running());
        QCOMPARE(rig->ubox->callsOf("send").size(), sends);
        QCOMPARE(rig->monitor(0), QString());
    }

    // The call ends after the order number was heard: the recording stops with the call (the library is told), is
    // kept at once as an unconfirmed recording, private, and the order number typed afterwards files it under its
    // name. The passenger's cell no longer says a recording runs.
    void recordingEndsWithItsCall_data() {
        QTest::addColumn<bool>("here"); // the operator hangs up, not the far end
        QTest::addColumn<QString>("ended"); // the call in words afterwards
        QTest::newRow("far end hangs up") << false << "已挂机（对方已挂机）";
        QTest::newRow("operator hangs up") << true << "已挂机（本机已挂机）";
    }
    void recordingEndsWithItsCall() {
        QFETCH(bool, here);
        QFETCH(QString, ended);
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}});
        rig->markOpen(5);
        dial();
        runBatch();
        QCOMPARE(rig->monitor(0), QStringLiteral("完成拨号,并开始录音中..."));
        const QString temp = rig->group.tempRecordFile();
        QVERIFY(QFile::exists(temp));
        QCOMPARE(modeOf(temp), 0600);
        QCOMPARE(modeOf(QDir::cleanPath(rig->group.recordFolder())), 0700);
        rig->ctl->follow.WatchTimerTimer();
        QVERIFY(words().endsWith(QStringLiteral("录音中 00:00")));
        rig->ubox->calls.clear();

        if (here)
            rig->ctl->line.HangUpClick();
        else
            event(30, UBOX_LINE_FAR_END_HUNG_UP);
        QCOMPARE(rig->ubox->callsOf("stop"), QStringList{"stop 5"});
        QVERIFY(!QFile::exists(temp));
        const QStringList kept = unconfirmed();
        QCOMPARE(kept.size(), 1);
        QVERIFY(QRegularExpression("^未确认录音_\\d{8}_\\d{6}\\.wav$").match(kept[0]).hasMatch());
        const QString keptPath = rig->group.recordFolder() + kept[0];
        QCOMPARE(contentOf(keptPath), QByteArray("RIFF fake recording 1"));
        QCOMPARE(modeOf(keptPath), 0600);
        QVERIFY(rig->panel->CallNotice->text().contains(kept[0]));
        QCOMPARE(words(), ended);
        QCOMPARE(rig->monitor(0), QStringLiteral("完成拨号，通话已结束"));
        QCOMPARE(rig->shown(), QStringList{});

        confirm(QStringLiteral("E7"));
        QCOMPARE(contentOf(rig->group.recordFolder() + "E7.wav"), QByteArray("RIFF fake recording 1"));
        QCOMPARE(unconfirmed(), QStringList{});
        QCOMPARE(rig->model().subItem(0, PassengerRow::Recording), RecordingFlag::Present);
        QCOMPARE(rig->shown(), QStringList{});
    }

    // The order number is confirmed while the call goes on: the recording is filed under it and stops, and the
    // passenger's cell says so, not that it still runs.
    void recordingFiledDuringItsCall() {
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}});
        rig->markOpen(5);
        dial();
        runBatch();
        QCOMPARE(rig->monitor(0), QStringLiteral("完成拨号,并开始录音中..."));
        rig->ubox->calls.clear();
        confirm(QStringLiteral("E7"));
        QCOMPARE(rig->ubox->callsOf("stop"), QStringList{"stop 5"});
        QCOMPARE(contentOf(rig->group.recordFolder() + "E7.wav"), QByteArray("RIFF fake recording 1"));
        QCOMPARE(rig->monitor(0), QStringLiteral("完成拨号，录音已停止"));
        QCOMPARE(rig->ctl->connection.CallState, UboxConnection::Call::Running);
    }

    // While the call goes on, a recording that stops growing is said at once with its folder and cause, without a
    // box; it is filed as incomplete (a marker beside it), and the list never shows it as a whole recording.
    void recordingThatStopsGrowing_data() {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("cause");
        QTest::newRow("grows") << "none" << QString();
        QTest::newRow("stays the same size") << "still"
                                             << "录音文件不再写入";
        QTest::newRow("removed") << "removed"
                                 << "录音文件已被删除或移走";
    }
    void recordingThatStopsGrowing() {
        QFETCH(QString, trouble);
        QFETCH(QString, cause);
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}});
        rig->markOpen(5);
        dial();
        runBatch();
        const QString temp = rig->group.tempRecordFile();
        RecordingFollow& follow = rig->ctl->follow;
        for (int i = 0; i <= RecordingFollow::StillTicks + 1; ++i) {
            if (trouble == "none") {
                QFile f(temp);
                QVERIFY(f.open(QIODevice::Append));
                f.write(QByteArray(320, '\0'));
            } else if (trouble == "removed") {
                QFile::remove(temp);
            }
            follow.WatchTimerTimer();
        }
        const QString folder = rig->group.recordFolder();
        const QString said =
            cause.isEmpty()
                ? QString()
                : QStringLiteral("录音在文件夹“%1”中停止了（%2），本次通话的录音不完整。").arg(folder, cause);
        QCOMPARE(rig->panel->CallNotice->text(), said);
        QCOMPARE(follow.trouble(), cause);
        QCOMPARE(rig->shown(), QStringList{});
        if (!said.isEmpty()) {
            QCOMPARE(rig->memoLines().last(), said);
            QVERIFY(words().endsWith(QStringLiteral("（已中断）")));
        }
        event(30, UBOX_LINE_FAR_END_HUNG_UP);
        // What was said stays said once the call has ended.
        if (trouble == "still") QVERIFY(rig->panel->CallNotice->text().contains("（录音不完整：" + cause + "）"));
        if (trouble == "removed") QCOMPARE(rig->panel->CallNotice->text(), said);
        confirm(QStringLiteral("E7"));
        const QString filed = folder + "E7.wav";
        QCOMPARE(rig->shown(), QStringList{});
        if (trouble == "removed") {
            QVERIFY(!QFile::exists(filed));
            QCOMPARE(rig->model().subItem(0, PassengerRow::Recording), RecordingFlag::Absent);
            return;
        }
        QVERIFY(QFile::exists(filed));
        QCOMPARE(QFile::exists(RecordingPaths::incompleteMarker(filed)), !cause.isEmpty());
        const QString flag = cause.isEmpty() ? RecordingFlag::Present : RecordingFlag::Incomplete;
        QCOMPARE(rig->model().subItem(0, PassengerRow::Recording), flag);
        QCOMPARE(RecordingFlag::text(folder, QStringLiteral("E7")), flag);
        QCOMPARE(QDir(folder).entryList(QDir::Files).filter(QStringLiteral("未确认")), QStringList{});
    }

    // A group's recording folder made on the way to a recording is the user's alone, whoever makes it first.
    void recordingFolderMadePrivate() {
        const QString folder = QDir::cleanPath(rig->group.recordFolder());
        QVERIFY(!QFileInfo::exists(folder));
        Prompt::Test::cancel(); // the record button's save dialog
        rig->panel->RecordVoice->click();
        QCOMPARE(modeOf(folder), 0700);
    }

    // Temporary recordings a killed program left in any group's folder are kept at the next start under a name that
    // says so, their headers put right from the bytes they hold, and the operator is told where.
    void leftoversKeptAtStart() {
        const QString base = AppInfo::recordBaseFolder();
        const QStringList groups{QStringLiteral("甲组"), QStringLiteral("乙组")};
        for (const QString& g : groups) {
            QVERIFY(QDir().mkpath(base + g));
            QFile f(RecordingPaths::tempFile(RecordingPaths::groupFolder(g)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(unfinishedWav(800));
        }
        rig->ctl->KeepLeftoverRecordings();
        QCOMPARE(rig->shown().size(), 1);
        QVERIFY(rig->shown()[0].startsWith(QStringLiteral("上次退出时有通话录音没有确认订单号，已另存为：")));
        for (const QString& g : groups) {
            const QString folder = RecordingPaths::groupFolder(g);
            QVERIFY(!QFile::exists(RecordingPaths::tempFile(folder)));
            const QStringList kept = QDir(folder).entryList({QStringLiteral("未确认录音_*.wav")}, QDir::Files);
            QCOMPARE(kept.size(), 1);
            QVERIFY(rig->shown()[0].contains(folder + kept[0]));
            const QByteArray bytes = contentOf(folder + kept[0]);
            QCOMPARE(bytes.size(), unfinishedWav(800).size());
            QVERIFY(!WavHeader::check(bytes, bytes.size())); // its sizes are those of the file
            const WavInfo info = readWavInfo(folder + kept[0]);
            QVERIFY(info.valid);
            QCOMPARE(info.rate, 8000);
            QCOMPARE(info.seconds, 0.1);
            QCOMPARE(modeOf(folder + kept[0]), 0600);
        }
        // Nothing left: nothing said.
        rig->ctl->KeepLeftoverRecordings();
        QCOMPARE(rig->shown().size(), 1);
    }

    // Recordings an earlier version left readable by others are narrowed at start to their owner, with the folders
    // they lie in; read-only ones stay read-only. Nothing is reached through a symbolic link, and other files in the
    // folders keep their modes.
    void oldRecordingsNarrowedAtStart() {
        const QString base = QDir::cleanPath(AppInfo::recordBaseFolder());
        const QString group = base + QStringLiteral("/甲组");
        const QString outside = QDir::cleanPath(base + QStringLiteral("/../elsewhere"));
        QVERIFY(QDir().mkpath(group) && QDir().mkpath(outside + "/folder"));
        const auto make = [](const QString& path, int mode) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("RIFF") == 4 &&
                   ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
        };
        QVERIFY(make(group + "/E1.wav", 0644));
        QVERIFY(make(group + "/E2.wav", 0444)); // cut short: read-only
        QVERIFY(make(group + "/E3.WAV", 0666));
        QVERIFY(make(group + "/notes.txt", 0644));
        QVERIFY(make(outside + "/target.wav", 0644));
        QVERIFY(make(outside + "/folder/E4.wav", 0644));
        QVERIFY(QFile::link(outside + "/target.wav", group + "/link.wav"));
        QVERIFY(QFile::link(outside + "/folder", base + "/乙组"));
        for (const QString& folder : {base, group, outside + "/folder"})
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

        rig->ctl->KeepLeftoverRecordings();
        QCOMPARE(modeOf(base), 0700);
        QCOMPARE(modeOf(group), 0700);
        QCOMPARE(modeOf(group + "/E1.wav"), 0600);
        QCOMPARE(modeOf(group + "/E2.wav"), 0400);
        QCOMPARE(modeOf(group + "/E3.WAV"), 0600);
        QCOMPARE(modeOf(group + "/notes.txt"), 0644);
        QCOMPARE(modeOf(outside + "/target.wav"), 0644);
        QCOMPARE(modeOf(outside + "/folder"), 0755);
        QCOMPARE(modeOf(outside + "/folder/E4.wav"), 0644);
        QCOMPARE(rig->shown(), QStringList{});
    }

    // Closing the main window during a call or a batch asks first; No keeps everything going, Yes hangs up.
    void closingAsks_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("asked");
        const QString inCall = QStringLiteral("电话正在通话中，退出将挂断电话。确定要退出吗？");
        const QString inBatch = QStringLiteral("批量拨号尚未结束，退出将挂断电话。确定要退出吗？");
        QTest::newRow("no call") << "none" << true << QString();
        QTest::newRow("call ended") << "ended" << true << QString();
        QTest::newRow("call, No") << "call" << false << inCall;
        QTest::newRow("call, Yes") << "call" << true << inCall;
        QTest::newRow("batch, No") << "batch" << false << inBatch;
        QTest::newRow("batch, Yes") << "batch" << true << inBatch;
    }
    void closingAsks() {
        QFETCH(QString, state);
        QFETCH(bool, yes);
        QFETCH(QString, asked);
        rig->storePassengers({{7, 0, "甲", "110101199001011237", {}, true}});
        rig->markOpen(5);
        if (state != "none") dial();
        if (state == "ended") event(30, UBOX_LINE_FAR_END_HUNG_UP);
        if (state == "batch") {
            rig->panel->RzToolButton4->click();
            rig->ctl->batch.TimerTimer();
        }
        rig->ubox->calls.clear();
        if (!asked.isEmpty()) Prompt::Test::answer(yes ? Prompt::Yes : Prompt::No);
        const bool closes = rig->ctl->FormCloseQuery();
        QCOMPARE(closes, yes);
        QCOMPARE(rig->shown(), asked.isEmpty() ? QStringList{} : QStringList{asked});
        QCOMPARE(rig->ubox->callsOf("hook_on"), !asked.isEmpty() && yes ? QStringList{"hook_on 5"} : QStringList{});
        QCOMPARE(rig->ctl->batch.running(), state == "batch" && !yes);
    }
};

QTEST_MAIN(TestCall)
#include "tst_call.moc"

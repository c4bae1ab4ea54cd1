/*
 * Drives the playback of ticked recordings with a scripted device in place of real sound. A click
 * opens and plays the file of the first ticked row; when the device reports the end, a short timer
 * is armed, and its step unticks that row and starts the next ticked one, or closes the device
 * when none is left. Most tests call finish() and the timer step by hand, so nothing depends on
 * waiting, and then compare the device's log, the ticks, the button and the prompts. The device's
 * Tag carries the position of the row being played.
 */
#include "PlaybackFixture.h"
#include "ScriptedPlayer.h"

#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/Settings.h"

#include <QtTest>

class TestPlayback : public QObject {
    Q_OBJECT

    std::unique_ptr<PlaybackFixture> f;
    // Not owned: the fixture owns the device, so this pointer is valid only between init() and the
    // reset in cleanup().
    ScriptedPlayer* device = nullptr;

    PassengerModel& model() { return f->passengers.model(); }
    PlaybackController& pb() { return *f->playback; }
    QString caption() const { return f->passengers.PlaySound->text(); }
    // Builds the very line that ScriptedPlayer::open() logs, so comparing it checks the folder and
    // file name as well as the call.
    QString openOf(const QString& orderId) const { return QStringLiteral("open ") + f->recordingPath(orderId); }
    // Copied into a QList because the expected values are written as QList literals, which
    // QCOMPARE needs to be of the same type.
    QList<int> ticked() {
        QList<int> out;
        for (int r : model().tickedRows())
            out.append(r);
        return out;
    }
    QList<int> selected() {
        QList<int> out;
        for (int r : f->passengers.selectedRows())
            out.append(r);
        return out;
    }
    // Rows 1..n with order numbers "A1", "A2", ... and their recordings.
    void rowsWithRecordings(int n) {
        // row() makes a ticked row unless its third argument is false, so all n rows start ticked.
        // Order number A1 is at position 0, A2 at 1 and so on.
        std::vector<PassengerRow> rows;
        for (int i = 1; i <= n; ++i) {
            rows.push_back(PlaybackFixture::row(i, QStringLiteral("A%1").arg(i)));
            f->addRecording(QStringLiteral("A%1").arg(i));
        }
        model().setRows(rows);
    }
    // The playing file ends and the step timer fires.
    void endOfFile() {
        // finish() only arms the timer. The step is then called directly rather than after the 200
        // ms wait, and the check between them proves that the notification reached the controller.
        device->finish();
        QVERIFY(pb().timerPlay().isActive());
        pb().TimerPlayTimer();
    }

private slots:
    void init() {
        // The plain pointer is taken before the move, after which the unique_ptr is empty.
        auto scripted = std::make_unique<ScriptedPlayer>();
        device = scripted.get();
        f = std::make_unique<PlaybackFixture>(std::move(scripted));
    }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        f.reset();
    }

    // Image 16 goes with the idle button and 15 with a playing one. The idle caption has two
    // forms: 播放录音 at the start and after the operator stops, 开始播放 once a file has ended or failed.
    // Tag is 0 here although nothing plays, so it does not tell by itself whether a row is
    // playing.
    void startsIdle() {
        QCOMPARE(pb().imageIndex(), 16);
        QCOMPARE(caption(), QStringLiteral("播放录音"));
        QCOMPARE(f->passengers.PlaySound->property("ImageIndex").toInt(), 16);
        QCOMPARE(device->Tag, 0);
        QCOMPARE(device->objectName(), QStringLiteral("_MediaPlayer"));
        QCOMPARE(pb().timerPlay().interval(), 200);
        QVERIFY(!pb().timerPlay().isActive());
    }

    void noTickedRowWarns() {
        rowsWithRecordings(2);
        model().setAllTicked(false);
        // The real button is clicked here, which also checks that it is connected to the
        // controller.
        f->passengers.PlaySound->click();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("请勾选要播放的项")});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Warning);
        QCOMPARE(Prompt::Test::shown().first().title, QStringLiteral("提示"));
        QVERIFY(device->log.isEmpty());
        QCOMPARE(pb().imageIndex(), 16);
        QCOMPARE(caption(), QStringLiteral("播放录音"));
    }

    void threeTickedRowsPlayTopToBottom() {
        rowsWithRecordings(3);
        pb().PlaySoundClick();
        QCOMPARE(device->log, QStringList({openOf("A1"), "play"}));
        QCOMPARE(device->Tag, 0);
        QCOMPARE(pb().imageIndex(), 15);
        QCOMPARE(caption(), QStringLiteral("停止播放"));
        QCOMPARE(selected(), QList<int>{0});
        // finish() sends its notification only when this is enabled; without it the sequence would
        // end after the first file.
        QVERIFY(device->notifyEnabled());

        device->finish();
        // The button already looks idle between the end of a file and the timer step, although the
        // sequence is still running.
        QCOMPARE(pb().imageIndex(), 16);
        QCOMPARE(caption(), QStringLiteral("开始播放"));
        QCOMPARE(f->debug.lines().last(), QStringLiteral("mpStopped"));
        QVERIFY(pb().timerPlay().isActive());
        QCOMPARE(ticked(), QList<int>({0, 1, 2})); // unticked only when the step comes

        pb().TimerPlayTimer();
        // The step stops the timer itself, so one end of file leads to one step and not to another
        // every 200 ms.
        QVERIFY(!pb().timerPlay().isActive());
        QCOMPARE(ticked(), QList<int>({1, 2}));
        QCOMPARE(selected(), QList<int>{1});
        QCOMPARE(device->Tag, 1);
        QCOMPARE(caption(), QStringLiteral("停止播放"));

        endOfFile();
        QCOMPARE(ticked(), QList<int>{2});
        QCOMPARE(device->Tag, 2);
        // After the third file no tick is left, so this step closes the device instead of opening
        // a file.
        endOfFile();
        QVERIFY(ticked().isEmpty());
        // Each new file is opened straight after the last one, without a stop or close between
        // them. The only close comes at the end of the sequence.
        QCOMPARE(device->log, QStringList({openOf("A1"), "play", openOf("A2"), "play", openOf("A3"), "play", "close"}));
        QCOMPARE(pb().imageIndex(), 16);
        QCOMPARE(caption(), QStringLiteral("开始播放"));
        QVERIFY(Prompt::Test::shown().isEmpty());
        for (int r = 0; r < 3; ++r)
            QCOMPARE(model().subItem(r, PassengerRow::Monitor), QString());
    }

    // With no sound output the operator is told once, at the start, and the rows are played and unticked as ever.
    void noSoundOutputIsSaidAndRowsStillPlay() {
        rowsWithRecordings(2);
        device->output = false;
        pb().PlaySoundClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{PlaybackController::noOutputText()});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Warning);
        QCOMPARE(device->log, QStringList({openOf("A1"), "play"}));
        endOfFile();
        endOfFile();
        QVERIFY(ticked().isEmpty());
        // Two files were played, but the warning belongs to the click and is not repeated at each
        // step.
        QCOMPARE(Prompt::Test::shown().size(), 1);
    }

    void timerStepsOnItsOwn() {
        rowsWithRecordings(2);
        pb().PlaySoundClick();
        device->finish();
        // The only test that leaves the step to the running timer. Four log entries are open and
        // play for A1, then open and play for A2.
        QTRY_COMPARE(device->log.size(), 4);
        QCOMPARE(device->log.at(2), openOf("A2"));
        QCOMPARE(ticked(), QList<int>{1});
    }

    void rowWithoutRecordingStopsTheSequence() {
        // A has a recording, B has no order number, C has a recording.
        model().setRows({PlaybackFixture::row(1, "A"), PlaybackFixture::row(2, ""), PlaybackFixture::row(3, "C")});
        f->addRecording("A");
        f->addRecording("C");
        pb().PlaySoundClick();
        // The step unticks A, arrives at B and finds no recording. It marks and unticks B, reports
        // it and ends there, without going on to C.
        endOfFile();
        QCOMPARE(model().subItem(1, PassengerRow::Monitor), PlaybackController::notFoundText());
        // B loses its tick along with A; otherwise the next click would run into B again and never
        // get to C.
        QCOMPARE(ticked(), QList<int>{2});
        QCOMPARE(Prompt::Test::texts(), QStringList{PlaybackController::notFoundText()});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Critical);
        // There is no close here, unlike at the normal end of a sequence.
        QCOMPARE(device->log, QStringList({openOf("A"), "play"}));
        QCOMPARE(pb().imageIndex(), 16);
        QCOMPARE(caption(), QStringLiteral("开始播放"));

        // C waits for the operator.
        pb().PlaySoundClick();
        QCOMPARE(device->log.last(), QStringLiteral("play"));
        QCOMPARE(device->log.at(2), openOf("C"));
        QCOMPARE(device->Tag, 2);
    }

    void missingRecordingOnClick_data() {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("no order number") << QString() << false;
        QTest::newRow("file moved away") << QStringLiteral("E123") << false;
        // The file is really created for this order number, so the answer "not found" has to come
        // from the path in the number and not from a missing file.
        QTest::newRow("order number leaving the folder") << QStringLiteral("../E123") << true;
    }
    void missingRecordingOnClick() {
        QFETCH(QString, orderId);
        QFETCH(bool, fileExists);
        if (fileExists) f->addRecording(orderId);
        model().setRows({PlaybackFixture::row(1, orderId), PlaybackFixture::row(2, "B")});
        f->addRecording("B");
        pb().PlaySoundClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{PlaybackController::notFoundText()});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Critical);
        QCOMPARE(model().subItem(0, PassengerRow::Monitor), PlaybackController::notFoundText());
        // The row without a recording is unticked, and row 2 keeps its tick but is not started: a
        // failed click does not move on by itself.
        QCOMPARE(ticked(), QList<int>{1});
        QVERIFY(device->log.isEmpty());
        // Nothing was played, so the button keeps its first caption.
        QCOMPARE(caption(), QStringLiteral("播放录音"));
    }

    // A recording another seat filed into the office share plays here; one kept locally (the share was out of
    // reach when it was confirmed) plays from here.
    void recordingsInTheSharePlay() {
        const QString base = f->folder.path() + QStringLiteral("office/");
        // The setting has to be stored before sharedGroupFolder() is asked, as the path it returns
        // is built from it.
        QVERIFY(Settings().setValue(RecordingPaths::SharedFolderKey, base));
        const QString shared = RecordingPaths::sharedGroupFolder(f->group.name());
        QCOMPARE(shared, base + QStringLiteral("测试团/"));
        QVERIFY(QDir().mkpath(shared));
        QFile other(shared + QStringLiteral("S1.wav"));
        // An empty file is enough, since the scripted device never reads it.
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        f->addRecording(QStringLiteral("L2"));
        model().setRows({PlaybackFixture::row(1, QStringLiteral("S1")), PlaybackFixture::row(2, QStringLiteral("L2")),
                         PlaybackFixture::row(3, QStringLiteral("N3"))});
        pb().PlaySoundClick();
        endOfFile();
        // S1 is opened from the share and L2 from the local folder within one sequence, so the
        // place is decided for each row and not once per click.
        QCOMPARE(device->log, QStringList({QStringLiteral("open ") + shared + QStringLiteral("S1.wav"), "play",
                                           openOf(QStringLiteral("L2")), "play"}));
        // In neither folder: said as before.
        endOfFile();
        QCOMPARE(Prompt::Test::texts(), QStringList{PlaybackController::notFoundText()});
    }

    void operatorStopsPlayback() {
        rowsWithRecordings(2);
        pb().PlaySoundClick();
        pb().PlaySoundClick();
        QCOMPARE(device->log, QStringList({openOf("A1"), "play", "stop", "close"}));
        // After a stop Tag is -1, which is no position in the list. The late step below unticks
        // nothing and opens nothing: the log stays at its four entries.
        QCOMPARE(device->Tag, -1);
        QCOMPARE(pb().imageIndex(), 16);
        QCOMPARE(caption(), QStringLiteral("播放录音"));
        // A late completion after the stop arms the step, which then does nothing.
        device->notifyIn(MediaPlayer::Stopped);
        QVERIFY(pb().timerPlay().isActive());
        pb().TimerPlayTimer();
        // A stopped row keeps its tick, unlike one that played to its end.
        QCOMPARE(ticked(), QList<int>({0, 1}));
        QCOMPARE(device->log.size(), 4);
        QCOMPARE(caption(), QStringLiteral("开始播放"));
    }

    void clickWhilePlayingWithNothingTicked() {
        rowsWithRecordings(2);
        pb().PlaySoundClick();
        // The ticks go away while A1 plays. The click looks for a ticked row before it thinks of
        // stopping, so it only warns, and the image stays at 15 because A1 plays on.
        model().setAllTicked(false);
        pb().PlaySoundClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("请勾选要播放的项")});
        QCOMPARE(device->log, QStringList({openOf("A1"), "play"}));
        QCOMPARE(pb().imageIndex(), 15);
    }

    void clickWhilePlayingWithFirstTickedUnrecorded() {
        model().setRows({PlaybackFixture::row(1, "A"), PlaybackFixture::row(2, "")});
        f->addRecording("A");
        pb().PlaySoundClick();
        // With A unticked, the first ticked row is the one without an order number. The click
        // reports and unticks that row but does not stop A: the log has no stop, and Tag still
        // points to position 0.
        model().setTicked(0, false);
        pb().PlaySoundClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{PlaybackController::notFoundText()});
        QCOMPARE(ticked(), QList<int>());
        QCOMPARE(device->log, QStringList({openOf("A"), "play"}));
        QCOMPARE(pb().imageIndex(), 15);
        QCOMPARE(device->Tag, 0);
    }

    void refusedFileShowsTheDeviceText() {
        rowsWithRecordings(2);
        // open() throws this text, and the prompt must show it unchanged.
        device->refuseWith = QStringLiteral("The stream is of a different type than handled by this element.");
        pb().PlaySoundClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{device->refuseWith});
        QCOMPARE(Prompt::Test::shown().first().icon, Prompt::Icon::Critical);
        QCOMPARE(Prompt::Test::shown().first().title, QStringLiteral("提示"));
        QCOMPARE(pb().imageIndex(), 16);
        QCOMPARE(caption(), QStringLiteral("开始播放"));
        QCOMPARE(device->Tag, 0);
        // A refused file leaves both ticks and the monitor column alone, whereas a missing
        // recording unticks its row and is noted there.
        QCOMPARE(ticked(), QList<int>({0, 1}));
        QCOMPARE(model().subItem(0, PassengerRow::Monitor), QString());
    }

    void laterDeviceFailureEndsPlayback() {
        rowsWithRecordings(2);
        pb().PlaySoundClick();
        // This failure comes as a signal after play() has returned, not as an exception from
        // open(). It ends the sequence: the timer is not armed, so A2 is not tried.
        emit device->failed(QStringLiteral("Internal data stream error."));
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("Internal data stream error.")});
        QCOMPARE(pb().imageIndex(), 16);
        QCOMPARE(caption(), QStringLiteral("开始播放"));
        QVERIFY(!pb().timerPlay().isActive());
        QCOMPARE(ticked(), QList<int>({0, 1}));
    }

    // The expected line is what the controller adds to the debug output for each mode. Of these
    // modes only 1, stopped, arms the step.
    void notificationNamesTheMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("steps");
        QTest::newRow("0") << 0 << "pNotReady" << false;
        QTest::newRow("1") << 1 << "mpStopped" << true;
        QTest::newRow("2") << 2 << "mpPlaying" << false;
        QTest::newRow("3") << 3 << "mpRecording" << false;
        QTest::newRow("4") << 4 << "mpSeeking" << false;
        QTest::newRow("5") << 5 << "mpPaused" << false;
        QTest::newRow("6") << 6 << "mpOpen" << false;
        // A number beyond the known modes adds no line at all, which the empty text stands for.
        QTest::newRow("7") << 7 << QString() << false;
    }
    void notificationNamesTheMode() {
        QFETCH(int, mode);
        QFETCH(QString, line);
        QFETCH(bool, steps);
        const QStringList before = f->debug.lines();
        // notifyIn() sends the signal whether or not notifications are enabled, so the controller
        // is tested here without a file having been played.
        device->notifyIn(mode);
        const QStringList after = f->debug.lines();
        if (line.isEmpty()) {
            QCOMPARE(after, before);
        } else {
            QCOMPARE(after.size(), before.size() + 1);
            QCOMPARE(after.last(), line);
        }
        QCOMPARE(pb().timerPlay().isActive(), steps);
        QCOMPARE(caption(), steps ? QStringLiteral("开始播放") : QStringLiteral("播放录音"));
    }

    void reloadWhilePlayingTouchesOnlyLiveRows() {
        // Row 1 plays; the list is then reloaded without it, and row 2 now sits where row 1 was.
        rowsWithRecordings(3);
        pb().PlaySoundClick();
        QCOMPARE(device->Tag, 0);
        // The new list has no row for passenger 1, and passenger 3 comes unticked, so only A2 is
        // left to play.
        model().setRows({PlaybackFixture::row(2, "A2"), PlaybackFixture::row(3, "A3", false)});
        // Position 0 now belongs to passenger 2. Had the step gone by position alone, it would
        // have unticked that row and skipped A2.
        endOfFile();
        QCOMPARE(device->log.at(2), openOf("A2"));
        QVERIFY(model().isTicked(0)); // row 2 is playing now, not wrongly unticked as "the row that played"
        QCOMPARE(device->Tag, 0);
        endOfFile();
        QVERIFY(ticked().isEmpty());
        QCOMPARE(device->log.last(), QStringLiteral("close"));
    }

    void reloadToAShorterListWhilePlaying() {
        rowsWithRecordings(3);
        model().setTicked(0, false);
        model().setTicked(1, false);
        pb().PlaySoundClick();
        // Only the last row is ticked, so playback starts at position 2, which no longer exists
        // once the list is cleared. The step then has to close the device without touching a row.
        QCOMPARE(device->Tag, 2);
        model().clear();
        endOfFile();
        QCOMPARE(device->log.last(), QStringLiteral("close"));
        QCOMPARE(caption(), QStringLiteral("开始播放"));
    }

    void rowMovedByReloadIsStillUnticked() {
        rowsWithRecordings(2);
        pb().PlaySoundClick();
        // Same passengers, other order: the row that played is now second.
        model().setRows({PlaybackFixture::row(2, "A2"), PlaybackFixture::row(1, "A1")});
        // The step has to find passenger 1 by id, now at position 1, and untick it there. The
        // first row still ticked is then A2 at position 0, which plays next.
        endOfFile();
        QCOMPARE(model().uniqid(0), qint64(2));
        QCOMPARE(device->log.at(2), openOf("A2"));
        QVERIFY(!model().isTicked(1));
    }
};

QTEST_MAIN(TestPlayback)
#include "test_playback.moc"

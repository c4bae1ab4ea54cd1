// Through the real media player: a short WAV file plays to its end and the notification arrives on the GUI thread.
#include "PlaybackFixture.h"

#include "common/Prompt.h"
#include "playback/QtMediaPlayer.h"

#include <QSignalSpy>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// A 16-bit mono PCM WAV file of a 440 Hz tone.
QByteArray toneWav(int milliseconds) {
    const int rate = 8000;
    // Multiplying first keeps the milliseconds: 8000 * 300 / 1000 gives 2400 samples, which is
    // 4800 bytes of 16-bit data.
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(6000 * std::sin(2 * M_PI * 440.0 * i / rate)), pcm.data() + 2 * i);
    QByteArray wav;
    // Writes as many bytes as the argument's type has, in the little-endian order WAV requires.
    // The casts in the calls therefore set the field widths; a plain int in place of quint16 would
    // shift everything after it.
    auto put = [&wav](auto value) {
        value = qToLittleEndian(value);
        wav.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    wav.append("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36, plus the samples. For 300 ms that is 4836 in a file of 4844 bytes.
    put(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    put(quint32(16));       // format chunk size
    put(quint16(1));        // PCM
    put(quint16(1));        // mono
    put(quint32(rate));     // samples per second
    put(quint32(rate * 2)); // bytes per second
    put(quint16(2));        // bytes per sample frame
    put(quint16(16));       // bits per sample
    wav.append("data");
    put(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

constexpr int Patience = 20000; // ms; a loaded machine may take long to build the pipeline

} // namespace

class TestRealPlayer : public QObject {
    Q_OBJECT

private slots:
    // No sound service to connect to, on any machine: the player must find that it has no output, and files still
    // play to their end.
    void initTestCase() { qputenv("PULSE_SERVER", "unix:/nonexistent/trelwick-test/pulse"); }
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void shortWavReachesItsEnd() {
        PlaybackFixture f(std::make_unique<QtMediaPlayer>());
        f.addRecording("E1", toneWav(300));
        MediaPlayer& player = *f.player;
        // -1 is not a player mode, so it can mean that no notification has come yet.
        int modeAtNotify = -1;
        Qt::HANDLE notifyThread = nullptr;
        connect(&player, &MediaPlayer::notify, this, [&] {
            // The mode is read inside the handler because it has to be Stopped already when the
            // signal arrives.
            modeAtNotify = player.mode();
            notifyThread = QThread::currentThreadId();
        });
        QSignalSpy failures(&player, &MediaPlayer::failed);
        // Without a controller in charge the test must enable notification itself, before the file
        // can end.
        player.setNotify(true);
        player.setFileName(f.recordingPath("E1"));
        player.open();
        player.play();
        // A failure ends the wait as well, so it is reported with its own text on the next line
        // and not as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(modeAtNotify != -1 || !failures.isEmpty(), Patience);
        // value() gives an empty default when the spy has recorded nothing, so the message can be
        // built even if no failure came.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.value(0).value(0).toString()));
        QCOMPARE(modeAtNotify, int(MediaPlayer::Stopped));
        QCOMPARE(notifyThread, QThread::currentThreadId());
        player.close();
        QCOMPARE(player.mode(), int(MediaPlayer::NotReady));
    }

    void playlistMovesOnThroughTheRealPlayer() {
        PlaybackFixture f(std::make_unique<QtMediaPlayer>());
        f.passengers.model().setRows({PlaybackFixture::row(1, "E1"), PlaybackFixture::row(2, "E2")});
        f.addRecording("E1", toneWav(200));
        f.addRecording("E2", toneWav(200));
        f.playback->PlaySoundClick();
        QCOMPARE(f.passengers.PlaySound->text(), QStringLiteral("停止播放"));
        QTRY_COMPARE_WITH_TIMEOUT(f.passengers.model().tickedRows().size(), size_t(1), Patience);
        QCOMPARE(f.player->Tag, 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.passengers.model().tickedRows().empty(), Patience);
        QCOMPARE(f.passengers.PlaySound->text(), QStringLiteral("开始播放"));
        QCOMPARE(f.debug.lines().count(QStringLiteral("mpStopped")), 2);
        QTRY_COMPARE_WITH_TIMEOUT(f.player->mode(), int(MediaPlayer::NotReady), Patience);
        // Played silently, and said so once.
        QVERIFY(!f.player->hasOutput());
        QCOMPARE(Prompt::Test::texts(), QStringList{PlaybackController::noOutputText()});
    }

    void corruptFileIsReportedWithTheSystemText() {
        PlaybackFixture f(std::make_unique<QtMediaPlayer>());
        f.passengers.model().setRows({PlaybackFixture::row(1, "BAD")});
        f.addRecording("BAD", QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunkjunk", 28));
        f.playback->PlaySoundClick();
        QTRY_COMPARE_WITH_TIMEOUT(Prompt::Test::shown().size(), qsizetype(2), Patience);
        QCOMPARE(Prompt::Test::shown().first().text, PlaybackController::noOutputText());
        const Prompt::Shown shown = Prompt::Test::shown().last();
        QCOMPARE(shown.icon, Prompt::Icon::Critical);
        QCOMPARE(shown.title, QStringLiteral("提示"));
        QVERIFY(!shown.text.isEmpty());
        QCOMPARE(f.playback->imageIndex(), 16);
        QCOMPARE(f.passengers.PlaySound->text(), QStringLiteral("开始播放"));
        QVERIFY(f.passengers.model().isTicked(0));
    }

    void unreadableFileIsRefusedAtOpen() {
        TestFolder folder;
        QtMediaPlayer player;
        player.setFileName(folder.path() + QStringLiteral("absent.wav"));
        // A file that does not exist is refused by an exception from open() itself, which the
        // controller shows as a prompt.
        QVERIFY_THROWS_EXCEPTION(PlayerError, player.open());
    }
};

QTEST_MAIN(TestRealPlayer)
#include "test_realplayer.moc"

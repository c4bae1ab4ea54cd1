// The batch's pacing that follows the voice menu: when a step may go, heard from the far end's loudness as the
// library reports it frame by frame, and the batch keyed by it.
#include "TelephonyRig.h"

#include "telephony/MenuPacing.h"
#include "telephony/PacingSettings.h"

#include <QTest>

namespace {

// A library whose far end says what the test appends, 20 ms a level; or one that cannot tell at all.
class LevelsUbox : public FakeUbox {
public:
    int32_t farLevels(int64_t since, std::vector<uint16_t>& out, int64_t& first) override {
        if (!tells) return -4;
        first = since;
        out.assign(levels.begin() + std::min<int64_t>(since, int64_t(levels.size())), levels.end());
        return int32_t(out.size());
    }
    void say(int frames) { levels.insert(levels.end(), size_t(frames), uint16_t(3000)); }
    void hush(int frames) { levels.insert(levels.end(), size_t(frames), uint16_t(10)); }
    std::vector<uint16_t> levels;
    bool tells = true;
};

PacingSettings following(int longestSeconds = 5) {
    PacingSettings s;
    s.mode = PacingSettings::Mode::FollowMenu;
    s.longestPromptSeconds = longestSeconds;
    return s;
}

} // namespace

class TestPacing : public QObject {
    Q_OBJECT

private slots:
    void whenAStepMayGo_data() {
        QTest::addColumn<QString>("far"); // s<n>: n frames of speech, q<n>: n of quiet, "-": no levels at all
        QTest::addColumn<int>("fixedMs");
        QTest::addColumn<int>("verdict"); // after the far end said that, at once
        QTest::addColumn<int>("later");   // after the fixed interval has passed as well
        const int wait = int(MenuPacing::Verdict::Wait);
        const int go = int(MenuPacing::Verdict::Go);
        QTest::newRow("prompt, then quiet") << "s50 q25" << 300 << go << go;
        QTest::newRow("quiet too short") << "s50 q20" << 300 << wait << wait;
        QTest::newRow("a pause inside the prompt") << "s50 q15 s40 q10" << 300 << wait << wait;
        QTest::newRow("still speaking") << "s50" << 300 << wait << wait;
        QTest::newRow("a click is no prompt") << "s3 q40" << 300 << wait << go;
        QTest::newRow("a menu that says nothing") << "q100" << 300 << wait << go;
        QTest::newRow("a library that cannot tell") << "-" << 300 << wait << go;
    }
    void whenAStepMayGo() {
        QFETCH(QString, far);
        QFETCH(int, fixedMs);
        QFETCH(int, verdict);
        QFETCH(int, later);
        LevelsUbox box;
        box.tells = far != "-";
        box.say(100); // the prompt before this step's wait: not this step's
        box.hush(30);
        MenuPacing pacing(box);
        pacing.setSettings(following());
        pacing.begin(true, fixedMs);
        QCOMPARE(pacing.verdict(), MenuPacing::Verdict::Wait);
        QCOMPARE(pacing.waitingText(), QStringLiteral("正在发送按键"));
        pacing.keysOut();
        for (const QString& part : far.split(' ', Qt::SkipEmptyParts)) {
            if (part == "-") continue;
            part[0] == 's' ? box.say(part.mid(1).toInt()) : box.hush(part.mid(1).toInt());
        }
        QCOMPARE(int(pacing.verdict()), verdict);
        QTest::qWait(fixedMs + 50);
        QCOMPARE(int(pacing.verdict()), later);
    }

    // The box opened again counts its frames from 0: the next batch still hears the far end.
    void framesCountAgainAfterAnOpen() {
        LevelsUbox box;
        box.say(500);
        box.hush(30);
        MenuPacing pacing(box);
        pacing.setSettings(following());
        pacing.begin(false, 60000);
        QCOMPARE(pacing.verdict(), MenuPacing::Verdict::Wait);
        box.levels.clear();
        pacing.begin(false, 60000);
        box.say(50);
        box.hush(25);
        QCOMPARE(pacing.verdict(), MenuPacing::Verdict::Go);
    }

    // A prompt that never ends stops the batch after the longest prompt time, with that as its reason.
    void endlessPrompt() {
        LevelsUbox box;
        MenuPacing pacing(box);
        pacing.setSettings(following(5));
        pacing.begin(false, 300);
        box.say(50);
        QCOMPARE(pacing.verdict(), MenuPacing::Verdict::Wait);
        QCOMPARE(pacing.waitingText(), QStringLiteral("等待语音提示结束：0"));
        QTest::qWait(5100);
        box.say(250);
        QCOMPARE(pacing.verdict(), MenuPacing::Verdict::Stuck);
        QCOMPARE(pacing.stuckReason(), QStringLiteral("语音提示超过5秒没有结束"));
    }

    // The batch following the menu: a step goes only once the keys before it have gone out and the prompt that
    // answered them has ended; the confirming "1" waits for the read-back.
    void batchKeysAfterEachPrompt() {
        auto owned = std::make_unique<LevelsUbox>();
        LevelsUbox& box = *owned;
        TelephonyRig rig(std::move(owned));
        QVERIFY(following().save());
        rig.storePassengers({{7, 0, "甲", "110101199001011237", {}, true}});
        rig.markOpen(5);
        rig.ctl->connection.CallState = UboxConnection::Call::Running; // the booking line was dialled
        rig.panel->chkRecord->setChecked(false);
        rig.panel->RzToolButton4->click();
        BatchDialer& batch = rig.ctl->batch;
        QVERIFY(batch.Pacing.following());
        QCOMPARE(batch.Timer.interval(), 40);
        auto sends = [&] { return box.callsOf("send"); };
        box.say(60); // "第1位乘客，请按1。"
        batch.TimerTimer();
        QCOMPARE(rig.monitor(0), QStringLiteral("等待语音提示结束：0"));
        box.hush(25);
        batch.TimerTimer();
        QCOMPARE(sends(), QStringList{"send 5 1"});
        batch.TimerTimer();
        QCOMPARE(rig.monitor(0), QStringLiteral("正在发送按键"));
        box.say(20);
        box.hush(40);
        batch.TimerTimer(); // the keys have not gone out yet: what the far end says is not the answer
        QCOMPARE(sends(), QStringList{"send 5 1"});
        emit rig.ctl->connection.keysOut();
        box.say(120); // "请输入身份证号码，以井号键结束。"
        box.hush(10);
        batch.TimerTimer();
        QCOMPARE(sends(), QStringList{"send 5 1"});
        box.hush(15);
        batch.TimerTimer();
        QCOMPARE(sends(), (QStringList{"send 5 1", "send 5 110101199001011237#"}));
        emit rig.ctl->connection.keysOut();
        box.say(300); // the read-back, with its pauses
        box.hush(15);
        box.say(100);
        batch.TimerTimer();
        QCOMPARE(sends().size(), 2);
        box.hush(25);
        batch.TimerTimer();
        QCOMPARE(sends().last(), QStringLiteral("send 5 1"));
        QCOMPARE(rig.monitor(0), QStringLiteral("完成拨号"));
        QVERIFY(!batch.Timer.isActive());
        VERIFY_PROMPTS_USED();
    }
};

QTEST_MAIN(TestPacing)
#include "tst_pacing.moc"

// Seconds per passenger of the batch on the practice line, for each pacing (固定间隔, 跟随语音提示) and each kind of
// menu (open: keys any time; strict: keys lost while it speaks, ID numbers read back), against the floor of that
// passenger's prompts plus its keys; and the share of passengers the strict menu took as keyed. The practice line is
// the box library's own, run in real time with speech, so each figure takes as long as the calls themselves.
// Prints "BENCH menu-<pacing>-<menu> ours=<s per passenger> floor=<s> ratio=<r> keyed=<k>/<n> booked=<0|1>".
// Goal: following the menu, the strict menu takes every passenger and books within 1.2 times the floor; the fixed
// pacing's figures on the strict menu are reported as they are. Exit status 1 when the goal is missed.
#include "TelephonyRig.h"
#include "telephony/PacingSettings.h"
#include "telephony/PhonicUbox.h"
#include "telephony/UboxEventCallback.h"

#include "phonic_ubox_sim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

constexpr int kPassengers = 3;
constexpr double kKeySeconds = 0.2; // 100 ms tone and 100 ms gap

struct Heard {
    qint64 at; // ms on the bench's clock
    int32_t code;
    QString text; // event 101: the prompt
    int ms = 0;   // event 101: its length on the line
};

// Each prompt's length as the menu played it, kept across the runs: a prompt that a run never reached (a strict menu
// that lost the key before it) still counts in that run's floor.
QMap<QString, int> promptLengths;

std::mutex heardLock;
std::vector<Heard> heard;
QElapsedTimer benchClock;

// The program's own callback, with a look at the events on their way: when each prompt started and how long it is.
void UBOX_API tap(int32_t handle, int32_t event, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4) {
    Heard h{benchClock.elapsed(), event, {}, 0};
    if (event == UBOX_SIM_EVENT_PROMPT && p1) h.text = QString::fromUtf8(reinterpret_cast<const char*>(p1));
    if (event == UBOX_SIM_EVENT_PROMPT && p2) h.ms = QByteArray(reinterpret_cast<const char*>(p2)).toInt();
    {
        std::lock_guard lock(heardLock);
        heard.push_back(h);
    }
    UboxEventCallback(handle, event, p1, p2, p3, p4);
}

class TappedUbox : public PhonicUbox {
public:
    int32_t open() override { return ubox_open(&tap, 0); }
};

std::vector<Heard> heardSoFar() {
    std::lock_guard lock(heardLock);
    return heard;
}

int keysOutSoFar() {
    int n = 0;
    for (const Heard& h : heardSoFar())
        n += h.code == UBOX_EVENT_DIAL_DONE;
    return n;
}

bool sendShown(TelephonyRig& rig) {
    const int before = keysOutSoFar();
    rig.panel->RzToolButton31->click();
    return QTest::qWaitFor([&] { return keysOutSoFar() > before; }, 20000);
}

const char* const kIds[] = {"110101199001011237", "44030419851203001X", "110101199003071233", "110101198511120485",
                            "440304198512030019"};

struct Figure {
    double perPassenger = 0;
    double floor = 0;
    int keyed = 0;
    bool booked = false;
    bool ran = false;
};

Figure measure(bool follow, bool strict) {
    Figure f;
    {
        std::lock_guard lock(heardLock);
        heard.clear();
    }
    qputenv("UBOX_SIM_TRAINING", "1");
    qputenv("UBOX_SIM_SPEECH", "1");
    qputenv("UBOX_SIM_MENU", strict ? "strict" : "open");
    qputenv("UBOX_SIM_ORDER_NUMBER", "E20270102");
    ubox_sim_reset();
    auto api = std::make_unique<TappedUbox>();
    TappedUbox& box = *api;
    TelephonyRig rig(std::move(api));
    PacingSettings pacing;
    pacing.mode = follow ? PacingSettings::Mode::FollowMenu : PacingSettings::Mode::Fixed;
    if (!pacing.save()) return f;
    rig.group.train = "G1234";
    rig.group.day = "0105";
    rig.group.from = "12";
    rig.group.to = "34";
    std::vector<Passenger> list;
    for (int i = 0; i < kPassengers; ++i)
        list.push_back({i + 1, 0, QStringLiteral("乘客%1").arg(i + 1), kIds[i]});
    rig.storePassengers(list);
    rig.panel->CustomerCountTxt->setValue(kPassengers);
    rig.panel->Connect->click();
    if (!QTest::qWaitFor([&] { return rig.ctl->connection.UboxHandle != 0; }, 10000)) return f;
    rig.panel->CALLNUMBER->click();
    if (!QTest::qWaitFor([&] { return rig.memoLines().contains("线路反极"); }, 15000)) return f;
    for (QToolButton* field :
         {rig.panel->TB1, rig.panel->TB2, rig.panel->RzToolButton29, rig.panel->RzToolButton30, rig.panel->TB0}) {
        if (!TelephonyRig::promptOver(box)) return f;
        field->click();
        if (field != rig.panel->TB2 && field != rig.panel->TB0)
            rig.panel->ShowDigit->setText(rig.panel->ShowDigit->text() + "#");
        if (!sendShown(rig)) return f;
    }
    // The clock starts as the count has gone out: the first passenger's prompt is its own.
    const qint64 start = benchClock.elapsed();
    rig.panel->RzToolButton4->click();
    (void)QTest::qWaitFor([&] { return !rig.ctl->batch.Timer.isActive(); }, 600000);
    const int keysAtEnd = keysOutSoFar();
    (void)QTest::qWaitFor([&] { return keysOutSoFar() > keysAtEnd; }, 3000);
    qint64 end = start;
    for (const Heard& h : heardSoFar())
        if (h.code == UBOX_EVENT_DIAL_DONE) end = h.at;
    (void)QTest::qWaitFor([&] { return rig.memoLines().contains("挂机"); }, 60000);
    rig.ctl->FormClose();

    // The floor: each passenger's own prompts as the menu played them, and its 21 keys.
    const std::vector<Heard> all = heardSoFar();
    for (const Heard& h : all)
        if (h.code == UBOX_SIM_EVENT_PROMPT && !promptLengths.contains(h.text)) promptLengths.insert(h.text, h.ms);
    auto promptMs = [&](const QString& text) { return promptLengths.value(text, 0); };
    double floorMs = 0;
    for (int i = 0; i < kPassengers; ++i) {
        const QString id = QString::fromLatin1(kIds[i]).replace('X', '*');
        floorMs += promptMs(QStringLiteral("第%1位乘客，请按1。").arg(i + 1));
        floorMs += promptMs(QStringLiteral("请输入身份证号码，以井号键结束。"));
        floorMs += strict ? promptMs(QStringLiteral("您输入的是") + id + QStringLiteral("确认请按1。"))
                          : promptMs(QStringLiteral("确认请按1。"));
        floorMs += (1 + id.size() + 1 + 1) * kKeySeconds * 1000;
    }
    // Keyed right, as the menu took it: its ID number read back (strict) or its step reached, and then the next
    // passenger's prompt or the order number.
    QStringList said;
    for (const Heard& h : all)
        if (h.code == UBOX_SIM_EVENT_PROMPT) said.append(h.text);
    f.booked =
        std::any_of(all.begin(), all.end(), [](const Heard& h) { return h.code == UBOX_SIM_EVENT_ORDER_NUMBER; });
    for (int i = 0; i < kPassengers; ++i) {
        const QString next = i + 1 < kPassengers ? QStringLiteral("第%1位乘客，请按1。").arg(i + 2) : QString();
        const QString id = QString::fromLatin1(kIds[i]).replace('X', '*');
        const qsizetype read = said.indexOf(
            strict ? QStringLiteral("您输入的是") + id + QStringLiteral("确认请按1。") : QStringLiteral("确认请按1。"),
            strict ? 0 : said.indexOf(QStringLiteral("第%1位乘客，请按1。").arg(i + 1)));
        if (read < 0) continue;
        // The last passenger's "1" is followed by the order number.
        if (next.isEmpty() ? f.booked : said.value(read + 1) == next) ++f.keyed;
    }
    f.perPassenger = double(end - start) / 1000 / kPassengers;
    f.floor = floorMs / 1000 / kPassengers;
    f.ran = true;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchClock.start();
    int rc = 0;
    for (const bool strict : {false, true}) {
        for (const bool follow : {true, false}) {
            const Figure f = measure(follow, strict);
            const char* name = follow ? "follow" : "fixed";
            const char* menu = strict ? "strict" : "open";
            if (!f.ran) {
                std::printf("BENCH menu-%s-%s did not run\n", name, menu);
                rc = 1;
                continue;
            }
            const double ratio = f.floor > 0 ? f.perPassenger / f.floor : 0;
            std::printf("BENCH menu-%s-%s ours=%.2f floor=%.2f ratio=%.2f keyed=%d/%d booked=%d\n", name, menu,
                        f.perPassenger, f.floor, ratio, f.keyed, kPassengers, f.booked ? 1 : 0);
            std::fflush(stdout);
            if (follow && strict && (ratio > 1.2 || f.keyed != kPassengers || !f.booked)) {
                std::printf("MISSED menu-follow-strict: goal ratio <= 1.20, every passenger keyed and booked\n");
                rc = 1;
            }
        }
    }
    return rc;
}

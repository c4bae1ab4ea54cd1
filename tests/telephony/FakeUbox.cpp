/*
 * Stands in for the box library by logging each call as text and answering with values the test
 * has set. Operations returning a number go through take(), which uses up results queued by next()
 * before falling back to a default. The status answers come straight from public fields, so queued
 * results do not affect them.
 */
#include "FakeUbox.h"

#include "telephony/UboxEventCallback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Results are used once, in the order queued: after next("send", -6) the next send returns -6 and
// the one after it 0 again.
int32_t FakeUbox::take(const QString& op, int32_t fallback) {
    auto it = m_results.find(op);
    if (it == m_results.end() || it->empty()) return fallback;
    const int32_t r = it->front();
    it->pop_front();
    return r;
}

// Compares plain text, so "send 5 1" also finds "send 5 110101199001011237#"; the order of the
// calls is kept.
QStringList FakeUbox::callsOf(const QString& prefix) const {
    QStringList out;
    for (const QString& c : calls)
        if (c.startsWith(prefix)) out.append(c);
    return out;
}

int32_t FakeUbox::open() {
    calls.append(QStringLiteral("open"));
    const int32_t rc = take(QStringLiteral("open"), 0);
    // The event is raised before open() returns, so the program's callback runs while its caller
    // is still waiting for the result.
    if (rc == 0 && handleOnOpen != 0) UboxEventCallback(handleOnOpen, 1, 0, 0, 0, 0);
    return rc;
}

int32_t FakeUbox::close() {
    calls.append(QStringLiteral("close"));
    return take(QStringLiteral("close"), 0);
}

int32_t FakeUbox::softHookOff(int32_t handle) {
    calls.append(QStringLiteral("hook_off %1").arg(handle));
    return take(QStringLiteral("hook_off"), 0);
}

int32_t FakeUbox::productId(int32_t handle) {
    calls.append(QStringLiteral("product %1").arg(handle));
    return take(QStringLiteral("product"), product);
}

int32_t FakeUbox::sendDtmf(int32_t handle, const QString& keys) {
    calls.append(QStringLiteral("send %1 %2").arg(handle).arg(keys));
    return take(QStringLiteral("send"), 0);
}

int32_t FakeUbox::recordFile(int32_t handle, const QString& path) {
    calls.append(QStringLiteral("record %1 %2").arg(handle).arg(path));
    const int32_t rc = take(QStringLiteral("record"), 0);
    // Both 0 and positive results count as started; a negative one such as -11 leaves no file
    // behind.
    if (rc >= 0) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // Opening for writing empties an existing file, so a second recording to the same path
        // replaces the first. The running number in the content tells a test which recording a
        // file holds.
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("RIFF fake recording ") + QByteArray::number(++recordings));
    }
    return rc;
}

int32_t FakeUbox::stopRecord(int32_t handle) {
    calls.append(QStringLiteral("stop %1").arg(handle));
    return take(QStringLiteral("stop"), 0);
}

int32_t FakeUbox::lineState(int32_t handle) {
    calls.append(QStringLiteral("line %1").arg(handle));
    // lineStateValue answers for as long as it is set, while a queued result covers a single
    // query.
    return take(QStringLiteral("line"), lineStateValue);
}

int32_t FakeUbox::workMode() {
    calls.append(QStringLiteral("mode"));
    return take(QStringLiteral("mode"), workModeValue);
}

int32_t FakeUbox::lineConfigure(const QByteArray& settings) {
    calls.append(QStringLiteral("configure ") + QString::fromUtf8(settings));
    return take(QStringLiteral("configure"), 0);
}

int32_t FakeUbox::softHookOn(int32_t handle) {
    calls.append(QStringLiteral("hook_on %1").arg(handle));
    return take(QStringLiteral("hook_on"), 0);
}

// Runs on the settings window's worker thread; the test reads the log only after the answer has arrived.
LineStatus FakeUbox::testRegistration(const QByteArray& settings, int32_t) {
    // The timeout is ignored: the preset answer comes back at once.
    calls.append(QStringLiteral("test_registration ") + QString::fromUtf8(settings));
    return registration;
}

LineStatus FakeUbox::lineCheck(const QByteArray& settings) {
    calls.append(QStringLiteral("check ") + QString::fromUtf8(settings));
    return check;
}

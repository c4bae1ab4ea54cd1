#include "common/Keyring.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Long enough for the desktop to ask the operator to unlock the keyring, short enough not to pass for a hang.
constexpr int BoundMs = 20000;

bool reachable() {
    // A session without a bus address has no keyring of its own: letting the library start a bus would start a
    // keyring nobody unlocks, and its prompt would wait for the whole bound.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

struct Outcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs the job to its end or to the bound. The job deletes itself once finished, also when that is after the bound
// (it may still hold the library's callback then).
Outcome run(QKeychain::Job* job) {
    auto outcome = std::make_shared<Outcome>();
    job->setAutoDelete(true);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job* j) {
        outcome->finished = true;
        outcome->error = j->error();
        if (const auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            outcome->text = reading->textData();
        loop.quit();
    });
    QTimer::singleShot(BoundMs, &loop, &QEventLoop::quit);
    job->start();
    if (!outcome->finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *outcome;
}

Keyring::Answer answerOf(const Outcome& o) {
    if (!o.finished) return Keyring::Answer::Away;
    if (o.error == QKeychain::NoError) return Keyring::Answer::Done;
    return o.error == QKeychain::EntryNotFound ? Keyring::Answer::NotFound : Keyring::Answer::Away;
}

} // namespace

namespace Keyring {

Read read(const QString& key) {
    if (!reachable()) return {};
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    Outcome o = run(job);
    Read r{answerOf(o), {}};
    if (r.answer == Answer::Done) r.value = o.text;
    o.text.fill(QChar(0));
    return r;
}

Answer write(const QString& key, const QString& value) {
    if (!reachable()) return Answer::Away;
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setKey(key);
    job->setTextData(value);
    const Answer written = answerOf(run(job));
    if (written != Answer::Done) return Answer::Away;
    // Kept only when it reads back as written: a keyring that takes a value and loses it is no place for it.
    Read back = read(key);
    const bool same = back.answer == Answer::Done && back.value == value;
    back.value.fill(QChar(0));
    return same ? Answer::Done : Answer::Away;
}

Answer remove(const QString& key) {
    if (!reachable()) return Answer::Away;
    auto* job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(key);
    return answerOf(run(job));
}

} // namespace Keyring

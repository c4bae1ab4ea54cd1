#include "Box.h"

#include "DtmfSender.h"
#include "LineFormat.h"
#include "Speech.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ubox {

namespace {

constexpr auto kTick = std::chrono::milliseconds(10);
constexpr size_t kMaxOrderNumber = 20;

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool createParents(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    return !ec && std::filesystem::is_directory(parent, ec);
}

// Order numbers are spoken character by character, so only plain letters and digits make sense.
bool plainOrderNumber(const char* s) {
    const size_t n = std::strlen(s);
    if (n == 0 || n > kMaxOrderNumber) return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// A busy tone, a hang-up or a lost line ends the call: the line is back on hook before the program hears of it.
bool endsTheCall(int32_t code) {
    return code == UBOX_EVENT_BUSY_TONE || code == UBOX_EVENT_HANG_UP || code == UBOX_EVENT_LINE_IDLE;
}

void deliver(ubox_event_callback callback, const Event& e) {
    const intptr_t p1 = e.hasText ? reinterpret_cast<intptr_t>(e.text1.c_str()) : e.p1;
    const intptr_t p2 = e.hasText ? reinterpret_cast<intptr_t>(e.text2.c_str()) : e.p2;
    callback(e.handle, e.code, p1, p2, 0, 0);
}

} // namespace

Box& Box::shared() {
    static Box box;
    return box;
}

// The speech engine must outlive a device thread that the application forgot to stop: statics go in the reverse
// order of their making, so it is made first.
Box::Box() {
    Speech::shared();
}

Box::~Box() {
    // The application should have closed; if it did not, the thread must still not outlive the library.
    std::unique_lock lock(mutex);
    opened = false;
    stopping = true;
    wake.notify_all();
    lock.unlock();
    if (device.joinable() && device.get_id() != std::this_thread::get_id())
        device.join();
    else if (device.joinable())
        device.detach();
}

void Box::applyEnvironment(LineSettings& settings) {
    if (const char* id = env("UBOX_SIM_PRODUCT_ID")) {
        char* end = nullptr;
        const long v = std::strtol(id, &end, 10);
        if (*end == '\0' && v >= INT32_MIN && v <= INT32_MAX)
            sim.productId = static_cast<int32_t>(v);
        else
            std::fprintf(stderr, "phonic_ubox: UBOX_SIM_PRODUCT_ID is not a number: %s\n", id);
    }
    if (const char* t = env("UBOX_SIM_TRAINING")) sim.training = std::strcmp(t, "0") != 0;
    settings.training = sim.training;
    if (const char* s = env("UBOX_SIM_SPEECH")) settings.speech = std::strcmp(s, "0") != 0;
    if (const char* m = env("UBOX_SIM_MENU")) {
        if (std::strcmp(m, "strict") == 0)
            settings.menu.kind = TrainingLine::Kind::Strict;
        else if (std::strcmp(m, "endless") == 0)
            settings.menu.kind = TrainingLine::Kind::Endless;
        else if (std::strcmp(m, "open") != 0)
            std::fprintf(stderr, "phonic_ubox: UBOX_SIM_MENU is open, strict or endless: %s\n", m);
    }
    if (const char* t = env("UBOX_SIM_ANSWER_TIMEOUT")) {
        char* end = nullptr;
        const long v = std::strtol(t, &end, 10);
        if (*end == '\0' && v >= 1 && v <= 600)
            settings.menu.answerTimeoutMs = v * 1000;
        else
            std::fprintf(stderr, "phonic_ubox: UBOX_SIM_ANSWER_TIMEOUT takes 1 to 600 seconds: %s\n", t);
    }
    if (const char* o = env("UBOX_SIM_ORDER_NUMBER")) {
        if (plainOrderNumber(o))
            settings.orderNumber = o;
        else
            std::fprintf(stderr, "phonic_ubox: UBOX_SIM_ORDER_NUMBER must be 1 to %zu letters or digits\n",
                         kMaxOrderNumber);
    }
}

bool Box::makeLine() {
    LineSettings settings;
    applyEnvironment(settings);
    // The practice menu the program configured wins over the environment, which sets it for tests without one.
    if (config.practiceMenu)
        settings.menu.kind = *config.practiceMenu == LineConfig::PracticeMenu::Strict ? TrainingLine::Kind::Strict
                                                                                      : TrainingLine::Kind::Open;
    if (config.practiceAnswerTimeoutSeconds > 0)
        settings.menu.answerTimeoutMs = int64_t(config.practiceAnswerTimeoutSeconds) * 1000;
    std::unique_ptr<WavWriter> capture;
    if (const char* capturePath = env("UBOX_SIM_LINE_CAPTURE")) {
        std::string error;
        capture = createParents(capturePath) ? WavWriter::create(capturePath, &error) : nullptr;
        if (!capture)
            std::fprintf(stderr, "phonic_ubox: cannot write the line capture %s %s\n", capturePath, error.c_str());
    }
    if (config.kind == LineConfig::Kind::Sip) {
        auto next = std::make_unique<SipLine>(config, static_cast<LineOwner&>(*this));
        if (!next->start()) {
            statusCode = 0;
            statusText = "the SIP line cannot start at " + (config.local.empty() ? std::string("this machine")
                                                                                 : config.local);
            return false;
        }
        if (capture) next->setCapture(std::move(capture));
        sipLine = std::move(next);
        line.reset();
        return true;
    }
    line = std::make_unique<Line>(settings);
    if (capture) line->setCapture(std::move(capture));
    return true;
}

void Box::lineEvent(Event event) {
    std::lock_guard lock(mutex);
    if (opened) post(std::move(event));
}

void Box::lineStatus(int32_t code, std::string text) {
    std::lock_guard lock(mutex);
    statusCode = code;
    statusText = std::move(text);
}

void Box::joinFinishedThread(std::unique_lock<std::mutex>& lock) {
    if (!device.joinable()) return;
    lock.unlock();
    device.join();
    lock.lock();
}

int32_t Box::open(ubox_event_callback cb) {
    {
        std::lock_guard lock(mutex);
        // Opening from inside the callback would have to wait for the very thread it runs on.
        if (std::this_thread::get_id() == deviceId) return UBOX_ERR_DEVICE_BUSY;
    }
    std::lock_guard life(lifecycle);
    std::unique_lock lock(mutex);
    const std::optional<int32_t> forced = sim.takeResult(UBOX_SIM_OP_OPEN);
    if (forced && *forced < 0) return *forced;
    if (opened) return UBOX_ERR_DEVICE_BUSY;
    if (!cb) return UBOX_ERR_INVALID_ARGUMENT;
    if (!sim.plugged) return UBOX_ERR_DEVICE_NOT_FOUND;
    statusCode = 0;
    statusText.clear();
    if (refused) {
        statusText = "line settings refused: " + *refused;
        return UBOX_ERR_INVALID_ARGUMENT;
    }
    // A connection closed from inside its own callback leaves its thread to finish by itself.
    joinFinishedThread(lock);

    if (!makeLine()) return UBOX_ERR_DEVICE_NOT_FOUND;
    opened = true;
    stopping = false;
    callback = cb;
    pending.clear();
    openedAt = std::chrono::steady_clock::now();
    post(Event::plain(UBOX_EVENT_DEVICE_FOUND));
    device = std::thread(&Box::run, this);
    deviceId = device.get_id();
    return forced.value_or(UBOX_OK);
}

int32_t Box::close() {
    {
        std::unique_lock lock(mutex);
        if (std::this_thread::get_id() == deviceId) {
            // Called from inside the callback: stop here, the thread ends as soon as the callback returns.
            const std::optional<int32_t> forced = sim.takeResult(UBOX_SIM_OP_CLOSE);
            if (forced && *forced < 0) return *forced;
            opened = false;
            stopping = true;
            std::unique_ptr<SipLine> sipGone = std::move(sipLine);
            // The SIP line reports under the lock, so it is stopped outside it.
            lock.unlock();
            if (sipGone) sipGone->stop();
            return forced.value_or(UBOX_OK);
        }
    }
    std::lock_guard life(lifecycle);
    std::unique_lock lock(mutex);
    const std::optional<int32_t> forced = sim.takeResult(UBOX_SIM_OP_CLOSE);
    if (forced && *forced < 0) return *forced;
    opened = false;
    std::unique_ptr<SipLine> sipGone = std::move(sipLine);
    lock.unlock();
    // BYE and unregistering happen here; the line reports nothing once it has stopped.
    if (sipGone) sipGone->stop();
    sipGone.reset();
    lock.lock();
    stopping = true;
    wake.notify_all();
    joinFinishedThread(lock);
    return forced.value_or(UBOX_OK);
}

void Box::run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        catchUp();
        if (pending.empty()) {
            wake.wait_for(lock, kTick);
            continue;
        }
        const Event event = std::move(pending.front());
        pending.pop_front();
        const ubox_event_callback cb = callback;
        lock.unlock();
        deliver(cb, event);
        lock.lock();
    }
    // The connection is over: bring the files up to this moment and close them.
    catchUp();
    line.reset();
    pending.clear();
    deviceId = {};
}

void Box::catchUp() {
    if (!line) return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - openedAt).count();
    std::vector<Event> produced;
    line->runUntil(elapsed * kLineRate / 1000000, produced);
    for (Event& e : produced) {
        if (e.code == UBOX_SIM_EVENT_ORDER_NUMBER) sim.lastOrderNumber = e.text1;
        post(std::move(e));
    }
}

void Box::post(Event event) {
    if (line && endsTheCall(event.code)) line->hangUp();
    event.handle = sim.handle;
    pending.push_back(std::move(event));
    wake.notify_all();
}

int32_t Box::admit(int op, std::optional<int32_t>& forced) {
    forced = sim.takeResult(op);
    if (forced && *forced < 0) return *forced;
    if (!opened) return UBOX_ERR_NOT_OPENED;
    if (!sim.plugged) return UBOX_ERR_DEVICE_NOT_FOUND;
    return UBOX_OK;
}

int32_t Box::admit(int op, int32_t handle, std::optional<int32_t>& forced) {
    if (const int32_t rc = admit(op, forced)) return rc;
    return handle == sim.handle ? UBOX_OK : UBOX_ERR_INVALID_HANDLE;
}

int32_t Box::hookOff(int32_t handle) {
    std::lock_guard lock(mutex);
    std::optional<int32_t> forced;
    if (const int32_t rc = admit(UBOX_SIM_OP_SOFT_HOOK_OFF, handle, forced)) return rc;
    catchUp();
    const bool wasOnHook = sipLine ? sipLine->hookOff() : line->hookOff();
    if (wasOnHook) post(Event::plain(UBOX_EVENT_HOOK_OFF));
    return forced.value_or(UBOX_OK);
}

int32_t Box::productId(int32_t handle) {
    std::lock_guard lock(mutex);
    std::optional<int32_t> forced;
    if (const int32_t rc = admit(UBOX_SIM_OP_GET_PRODUCT_ID, handle, forced)) return rc;
    return forced.value_or(sim.productId);
}

int32_t Box::sendDtmf(int32_t handle, const char* keys) {
    std::lock_guard lock(mutex);
    std::optional<int32_t> forced;
    if (const int32_t rc = admit(UBOX_SIM_OP_SEND_DTMF, handle, forced)) return rc;
    if (!keys || !*keys) return UBOX_ERR_INVALID_ARGUMENT;
    for (const char* k = keys; *k; ++k)
        if (!DtmfSender::isKey(*k)) return UBOX_ERR_INVALID_ARGUMENT;
    // Bring the line up to now first, so the keys start now and not at the last tick.
    catchUp();
    // Keys on a line whose call has ended would otherwise start a new call with them as its number.
    if ((sipLine ? sipLine->state() : line->state()) != UBOX_LINE_OFF_HOOK) return UBOX_ERR_WRONG_WORK_MODE;
    // Keys the far end cannot hear are not taken: the program must not count them as keyed.
    if (sipLine && sipLine->farEndHolds()) {
        statusCode = UBOX_LINE_FAR_END_HOLDS;
        statusText = "the far end holds the call: keys cannot go out";
        return UBOX_ERR_FAR_END_HOLDS;
    }
    if (sipLine)
        sipLine->sendKeys(keys);
    else
        line->queueKeys(keys);
    return forced.value_or(UBOX_OK);
}

int32_t Box::recordFile(int32_t handle, const char* path, int32_t coder) {
    std::lock_guard lock(mutex);
    std::optional<int32_t> forced;
    if (const int32_t rc = admit(UBOX_SIM_OP_RECORD_FILE, handle, forced)) return rc;
    if (!path || !*path) return UBOX_ERR_INVALID_ARGUMENT;
    if (coder != UBOX_CODER_PCM16) return UBOX_ERR_UNSUPPORTED_CODER;
    if (!createParents(path)) return UBOX_ERR_CREATE_DIRECTORY;
    std::unique_ptr<WavWriter> writer = WavWriter::create(path, nullptr);
    if (!writer) return UBOX_ERR_CREATE_FILE;
    catchUp();
    if (sipLine)
        sipLine->setRecording(std::move(writer));
    else
        line->setRecording(std::move(writer));
    post(Event::plain(UBOX_EVENT_RECORDING));
    return forced.value_or(UBOX_OK);
}

int32_t Box::stopRecord(int32_t handle) {
    std::lock_guard lock(mutex);
    std::optional<int32_t> forced;
    if (const int32_t rc = admit(UBOX_SIM_OP_STOP_RECORD, handle, forced)) return rc;
    catchUp();
    // The file is finalised and closed here, before the caller moves it.
    (sipLine ? sipLine->takeRecording() : line->takeRecording()).reset();
    return forced.value_or(UBOX_OK);
}

int32_t Box::lineState(int32_t handle) {
    std::lock_guard lock(mutex);
    std::optional<int32_t> forced;
    if (const int32_t rc = admit(UBOX_SIM_OP_GET_LINE_STATE, handle, forced)) return rc;
    catchUp();
    return forced.value_or(sipLine ? sipLine->state() : line->state());
}

int32_t Box::workMode() {
    std::lock_guard lock(mutex);
    std::optional<int32_t> forced;
    if (const int32_t rc = admit(UBOX_SIM_OP_GET_WORK_MODE, forced)) return rc;
    return forced.value_or(UBOX_MODE_RECORD);
}

int32_t Box::hookOn(int32_t handle) {
    std::lock_guard lock(mutex);
    if (!opened) return UBOX_ERR_NOT_OPENED;
    if (!sim.plugged) return UBOX_ERR_DEVICE_NOT_FOUND;
    if (handle != sim.handle) return UBOX_ERR_INVALID_HANDLE;
    catchUp();
    // Our own hook-on: the program knows, so no event; keys still waiting are dropped with the call.
    if (sipLine)
        sipLine->hookOn();
    else
        line->hangUp();
    return UBOX_OK;
}

int32_t Box::farLevels(int64_t since, uint16_t* out, int32_t max, int64_t* first) {
    std::lock_guard lock(mutex);
    if (!opened) return UBOX_ERR_NOT_OPENED;
    if (!out || max < 0 || !first) return UBOX_ERR_INVALID_ARGUMENT;
    if (sipLine) return sipLine->farLevels(since, out, max, *first);
    if (!line) return UBOX_ERR_NOT_OPENED;
    catchUp();
    return line->farLevels().read(since, out, max, *first);
}

int32_t Box::configure(const LineConfig& next) {
    // Taken at the next open only: a line swapped under a running connection would have to be brought up to the
    // connection's age under the lock, and the program could not tell which line its next call goes out on.
    std::lock_guard lock(mutex);
    config = next;
    refused.reset();
    return UBOX_OK;
}

void Box::refuseSettings(const std::string& why) {
    std::lock_guard lock(mutex);
    refused = why;
}

int32_t Box::security() {
    std::lock_guard lock(mutex);
    return sipLine ? sipLine->security() : 0;
}

int32_t Box::status(std::string& text) {
    std::lock_guard lock(mutex);
    text = statusText;
    return statusCode;
}

void Box::reset() {
    std::lock_guard lock(mutex);
    sim = SimState{};
    if (line) line->setTraining(sim.training);
    Speech::shared().hold(false);
}

void Box::setProductId(int32_t id) {
    std::lock_guard lock(mutex);
    sim.productId = id;
}

int32_t Box::setNextResult(int32_t op, int32_t result) {
    std::lock_guard lock(mutex);
    if (op < 0 || op >= UBOX_SIM_OP_COUNT) return UBOX_ERR_INVALID_ARGUMENT;
    sim.results[op].push_back(result);
    return UBOX_OK;
}

void Box::clearResults() {
    std::lock_guard lock(mutex);
    for (auto& queue : sim.results)
        queue.clear();
}

void Box::unplug() {
    std::lock_guard lock(mutex);
    if (!sim.plugged) return;
    sim.plugged = false;
    if (!opened) return;
    catchUp();
    if (line) line->disconnect();
    post(Event::plain(UBOX_EVENT_DEVICE_REMOVED));
}

void Box::plug() {
    std::lock_guard lock(mutex);
    if (sim.plugged) return;
    sim.plugged = true;
    ++sim.handle;
    if (opened) post(Event::plain(UBOX_EVENT_DEVICE_FOUND));
}

void Box::setTraining(bool on) {
    std::lock_guard lock(mutex);
    sim.training = on;
    if (line) line->setTraining(on);
}

int32_t Box::raise(Event event) {
    std::lock_guard lock(mutex);
    if (!opened) return UBOX_ERR_NOT_OPENED;
    post(std::move(event));
    return UBOX_OK;
}

int32_t Box::incomingCall(const char* number, const char* time) {
    std::lock_guard lock(mutex);
    if (!opened) return UBOX_ERR_NOT_OPENED;
    if (!sim.plugged) return UBOX_ERR_DEVICE_NOT_FOUND;
    if (!line) return UBOX_ERR_WRONG_WORK_MODE;
    catchUp();
    line->ring();
    post(Event::plain(UBOX_EVENT_RING));
    post(Event::withText(UBOX_EVENT_CALLER_ID, number ? number : "", time ? time : ""));
    return UBOX_OK;
}

int32_t Box::hangUp() {
    std::lock_guard lock(mutex);
    if (!opened) return UBOX_ERR_NOT_OPENED;
    if (!line) return UBOX_ERR_WRONG_WORK_MODE;
    catchUp();
    if (const int32_t event = line->hangUp()) post(Event::plain(event));
    return UBOX_OK;
}

std::string Box::lastOrderNumber() {
    std::lock_guard lock(mutex);
    return sim.lastOrderNumber;
}

} // namespace ubox

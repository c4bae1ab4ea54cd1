#pragma once

#include "Events.h"
#include "Line.h"
#include "LineConfig.h"
#include "SimState.h"
#include "SipLine.h"
#include "phonic_ubox.h"
#include "phonic_ubox_line.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ubox {

// The box: one connection at a time, with a device thread that delivers every event to the application's callback,
// in order. Its line is the simulated one (kept running in step with the clock by the device thread) or a SIP line,
// which runs on a thread of its own and reports here.
class Box : private LineOwner {
public:
    static Box& shared();

    int32_t open(ubox_event_callback callback);
    int32_t close();
    int32_t hookOff(int32_t handle);
    int32_t productId(int32_t handle);
    int32_t sendDtmf(int32_t handle, const char* keys);
    int32_t recordFile(int32_t handle, const char* path, int32_t coder);
    int32_t stopRecord(int32_t handle);
    int32_t lineState(int32_t handle);
    int32_t workMode();
    int32_t hookOn(int32_t handle);
    int32_t farLevels(int64_t since, uint16_t* out, int32_t max, int64_t* first);

    // Taken at the next open.
    int32_t configure(const LineConfig& config);
    // Settings the program set and the library refused: the line in use stays, but no later open starts a line
    // until settings are accepted, so a refused SIP line never runs as the simulated one.
    void refuseSettings(const std::string& why);
    // The last line status: its SIP code (0 when none) and words.
    int32_t status(std::string& text);
    // The UBOX_SECURE_* flags of the SIP line's current or last call; 0 without a SIP line.
    int32_t security();

    void reset();
    void setProductId(int32_t id);
    int32_t setNextResult(int32_t op, int32_t result);
    void clearResults();
    void unplug();
    void plug();
    void setTraining(bool on);
    int32_t raise(Event event);
    int32_t incomingCall(const char* number, const char* time);
    int32_t hangUp();
    std::string lastOrderNumber();

    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

private:
    Box();
    ~Box();

    void run();
    void catchUp();
    void lineEvent(Event event) override;
    void lineStatus(int32_t code, std::string text) override;
    // Makes the line the settings ask for; false when a SIP line cannot start.
    bool makeLine();
    void post(Event event);
    void applyEnvironment(LineSettings& settings);
    // 0 when the operation may go on, else the error it answers; a queued non-negative result lands in `forced`.
    int32_t admit(int op, std::optional<int32_t>& forced);
    int32_t admit(int op, int32_t handle, std::optional<int32_t>& forced);
    void joinFinishedThread(std::unique_lock<std::mutex>& lock);

    std::mutex lifecycle; // open and close, one at a time
    std::mutex mutex;     // everything below
    std::condition_variable wake;
    std::thread device;
    std::thread::id deviceId;
    bool opened = false;
    bool stopping = false;
    ubox_event_callback callback = nullptr;
    std::deque<Event> pending;
    std::unique_ptr<Line> line;       // the simulated line, or
    std::unique_ptr<SipLine> sipLine; // the SIP line
    std::chrono::steady_clock::time_point openedAt;
    SimState sim;
    LineConfig config;
    std::optional<std::string> refused; // why the last settings were refused
    int32_t statusCode = 0;
    std::string statusText;
};

} // namespace ubox

#pragma once

#include "DtmfSender.h"
#include "Events.h"
#include "FarLevels.h"
#include "TrainingLine.h"
#include "WavWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ubox {

struct LineSettings {
    bool training = true;
    bool speech = true;
    std::string orderNumber; // empty: a fresh one for every practice call
    TrainingLine::Menu menu;
};

// The telephone line behind the box, in line time: what the box sends, what the far end answers, and the files that
// listen to both.
class Line {
public:
    explicit Line(LineSettings settings);

    int64_t time() const { return now; }
    int32_t state() const;
    std::string lastOrderNumber() const { return announced; }

    void setTraining(bool on) { settings.training = on; }
    void queueKeys(std::string keys) { sender.queue(std::move(keys)); }
    // True when the line was on hook until now.
    bool hookOff();
    void ring() { ringing = !offHook; }
    // Ends the call or the ringing; the event to report for it, 0 when the line was idle.
    int32_t hangUp();
    // The box is gone: the call ends without a word and the recording is closed.
    void disconnect();

    void setCapture(std::unique_ptr<WavWriter> writer) { capture = std::move(writer); }
    // A running recording is finished and closed first.
    void setRecording(std::unique_ptr<WavWriter> writer) { recording = std::move(writer); }
    std::unique_ptr<WavWriter> takeRecording() { return std::move(recording); }

    // Runs the line up to the given line time and appends the events it produced.
    void runUntil(int64_t sample, std::vector<Event>& events);
    const FarLevels& farLevels() const { return far; }

private:
    std::string orderNumberForCall() const;

    LineSettings settings;
    DtmfSender sender;
    std::unique_ptr<TrainingLine> farEnd;
    bool offHook = false;
    bool ringing = false;
    int64_t now = 0;
    std::string announced;
    std::unique_ptr<WavWriter> capture;
    std::unique_ptr<WavWriter> recording;
    FarLevels far;
};

} // namespace ubox

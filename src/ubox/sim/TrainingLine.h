#pragma once

#include "DtmfDecoder.h"
#include "Speech.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ubox {

// The far end of a practice call: answers the booking number, walks the booking menu by the keys it hears on the
// line, speaks its prompts back and finally announces an order number and hangs up. One object per call.
class TrainingLine {
public:
    struct Output {
        bool answered = false;
        std::string orderNumber; // set in the block where the announcement starts
        bool hungUp = false;
    };

    TrainingLine(bool speak, std::string orderNumber);
    ~TrainingLine();
    TrainingLine(const TrainingLine&) = delete;
    TrainingLine& operator=(const TrainingLine&) = delete;

    // One block of line time: `tx` is what the box sends, `rx` receives what the far end says.
    void process(const int16_t* tx, int16_t* rx, size_t count, Output& out);
    // For calls that reach the line directly (over SIP): it answers at once, and keys may come apart from the audio.
    void pickUp(Output& out);
    void key(char k, Output& out) { heard(k, out); }

    // "E" and nine random digits.
    static std::string freshOrderNumber();

private:
    enum class Stage { Dialing, Ringing, Menu, Closing, Done };
    enum class Field { TrainNumber, Date, FromStation, ToStation, Count, FirstConfirm, IdNumber, SecondConfirm };

    void heard(char key, Output& out);
    void take(char key, Output& out);
    void finishEntry(Output& out);
    void refuse(Output& out);
    void say(std::vector<std::string> texts);
    void hush();
    bool speaking() const { return coming || voicePos < voice.size(); }
    void announce(Output& out);
    void goodbye();
    std::string promptFor(size_t index) const;
    bool valid() const;

    DtmfDecoder decoder;
    bool speak;
    std::string orderNumber;
    Stage stage = Stage::Dialing;
    std::string dialed;
    int64_t now = 0;
    int64_t stageStarted = 0;
    std::shared_ptr<Speech::Prompt> coming; // asked for, not yet made: the line is quiet meanwhile
    std::vector<int16_t> voice;
    size_t voicePos = 0;
    int64_t lastActivity = 0;
    int64_t lastKey = 0;
    std::vector<Field> steps;
    size_t step = 0;
    std::string entry;
    int errors = 0;
};

} // namespace ubox

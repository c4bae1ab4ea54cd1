#pragma once

#include "DtmfDecoder.h"
#include "Prompts.h"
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
    // How the menu takes its keys. The open menu (the default) lets a caller key ahead: a key cuts the prompt short.
    // The strict one behaves as many voice menus do: keys pressed while it speaks are lost, it reads an ID number
    // back before it asks for the confirming "1", and a step without a key for answerTimeoutMs is asked once more,
    // then the call ends. An endless menu never stops speaking once it has answered (for callers that must notice).
    enum class Kind { Open, Strict, Endless };
    struct Menu {
        Kind kind = Kind::Open;
        int64_t answerTimeoutMs = 10000;
    };
    struct Said {
        std::string text; // the prompt's words as a clerk reads them
        int64_t samples;  // its length on the line
    };
    struct Output {
        bool answered = false;
        std::string orderNumber; // set in the block where the announcement starts
        std::vector<Said> said;  // the prompts that started playing in this block
        std::string discarded;   // keys the strict menu let go while it spoke
        bool hungUp = false;
    };

    TrainingLine(bool speak, std::string orderNumber, Menu menu);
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
    void say(std::vector<Words> words);
    // The words, then the current step's prompt.
    void sayBefore(Words first);
    void hush();
    bool speaking() const { return coming || voicePos < voice.size(); }
    void announce(Output& out);
    void goodbye();
    std::vector<Words> promptFor(size_t index) const;
    bool valid() const;

    DtmfDecoder decoder;
    bool speak;
    std::string orderNumber;
    Menu menu;
    Stage stage = Stage::Dialing;
    std::string dialed;
    int64_t now = 0;
    int64_t stageStarted = 0;
    std::shared_ptr<Speech::Prompt> coming; // asked for, not yet made: the line is quiet meanwhile
    std::string comingText;
    std::vector<int16_t> voice;
    size_t voicePos = 0;
    int64_t lastActivity = 0;
    int64_t lastKey = 0;
    std::vector<Field> steps;
    size_t step = 0;
    std::string entry;
    std::string lastEntry; // the entry the menu took last, for reading it back
    int errors = 0;
    int unanswered = 0; // times the current step was asked again for want of a key
};

} // namespace ubox

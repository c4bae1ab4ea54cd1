#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ubox {

// Mandarin prompts for the training line, spoken by espeak-ng's pinyin voice when the machine has it. The engine is
// loaded at run time, so the box library works on machines without it: a prompt then becomes a short tone.
// Synthesis takes long enough to stall a line, so prompts are made on a thread of their own: a line asks for one and
// plays silence until it is ready.
class Speech {
public:
    // One prompt on its way: its texts (pinyin with tone numbers) spoken one after the other, each followed by a short
    // pause.
    struct Prompt {
        std::vector<std::string> texts;
        bool speak = true;
        std::atomic<bool> ready{false};
        std::atomic<bool> dropped{false}; // nobody waits for it any more
        std::vector<int16_t> samples;     // complete once ready
    };

    static Speech& shared();

    std::shared_ptr<Prompt> request(std::vector<std::string> texts, bool speak);
    static std::vector<int16_t> tone();

    // Test control: while held, no prompt is made, not even one made before; waiting() is 1 while one is held back.
    void hold(bool on);
    int waiting();

    Speech(const Speech&) = delete;
    Speech& operator=(const Speech&) = delete;

private:
    struct Engine;
    Speech();
    ~Speech();
    void run();
    void make(Prompt& prompt);
    // Line-rate audio of the text; the tone when speech is off or cannot be had. Results are kept for reuse.
    std::vector<int16_t> say(const std::string& utf8, bool speak);

    // The engine and the kept prompts belong to the worker thread alone.
    bool tried = false;
    std::unique_ptr<Engine> engine;
    std::map<std::string, std::vector<int16_t>> spoken;

    std::mutex mutex; // the queue and the hold
    std::condition_variable wake;
    std::deque<std::shared_ptr<Prompt>> queue;
    bool stopping = false;
    bool held = false;
    int heldCount = 0;
    std::thread worker;
};

} // namespace ubox

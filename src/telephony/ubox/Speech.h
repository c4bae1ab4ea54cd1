#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ubox {

// Mandarin prompts for the training line, spoken by espeak-ng when the machine has it. The engine is loaded at run
// time, so the box library works on machines without it: a prompt then becomes a short tone.
class Speech {
public:
    static Speech& shared();

    // Line-rate audio of the text; the tone when speech is off or cannot be had. Results are kept for reuse.
    std::vector<int16_t> say(const std::string& utf8, bool speak);
    static std::vector<int16_t> tone();

    Speech(const Speech&) = delete;
    Speech& operator=(const Speech&) = delete;

private:
    struct Engine;
    Speech();
    ~Speech();
    Engine* engineLocked();

    std::mutex mutex;
    bool tried = false;
    std::unique_ptr<Engine> engine;
    std::map<std::string, std::vector<int16_t>> spoken;
};

} // namespace ubox

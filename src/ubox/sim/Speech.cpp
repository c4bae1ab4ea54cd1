/*
 * Turns prompt texts into line-rate samples on one background thread, so that callers need not
 * wait for synthesis. A request queues a shared prompt and returns; the worker takes prompts in
 * order, fills in their samples and sets their ready flag last. The mutex covers the queue and the
 * hold and stop flags, but not the synthesis itself. espeak-ng is loaded at run time on first
 * need, and a short tone stands in for speech when it is unavailable or fails.
 */
#include "Speech.h"

#include "LineFormat.h"
#include "Resample.h"

#include <cmath>
#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>
#include <numbers>

namespace ubox {

namespace {

// Once this many texts are kept, further ones are synthesised anew at each use.
constexpr size_t kMaxKeptPrompts = 64;
constexpr int kWordsPerMinute = 240;
// Speech sits a little under the key tones so the recording stays readable and never clips.
constexpr double kSpeechGain = 0.6;

struct LibraryCloser {
    void operator()(void* lib) const { dlclose(lib); }
};

// The function type is deduced from the pointer passed in, so each symbol gets its declared
// signature. False means the library lacks the symbol.
template <typename F> bool bind(void* lib, const char* name, F*& fn) {
    fn = reinterpret_cast<F*>(dlsym(lib, name));
    return fn != nullptr;
}

// espeak-ng hands the samples to this callback while espeak_Synth runs; the collecting buffer travels as user data.
int collect(short* wav, int count, espeak_EVENT* events) {
    // espeak-ng marks the end of synthesis with a null wav. Returning 0 tells it to carry on.
    if (wav && count > 0 && events) {
        auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
        if (out) out->insert(out->end(), wav, wav + count);
    }
    return 0;
}

} // namespace

struct Speech::Engine {
    // Members are destroyed after the destructor's body, so the library is still open when
    // terminate is called there.
    std::unique_ptr<void, LibraryCloser> lib;
    decltype(espeak_Initialize)* initialize = nullptr;
    decltype(espeak_SetSynthCallback)* setCallback = nullptr;
    decltype(espeak_SetVoiceByName)* setVoice = nullptr;
    decltype(espeak_SetParameter)* setParameter = nullptr;
    decltype(espeak_Synth)* synth = nullptr;
    decltype(espeak_Terminate)* terminate = nullptr;
    int rate = 0;

    static std::unique_ptr<Engine> load() {
        auto e = std::make_unique<Engine>();
        // Kept mapped to the end: espeak_Terminate leaves some of its memory to the library's own globals.
        e->lib.reset(dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
        if (!e->lib) return nullptr;
        void* l = e->lib.get();
        if (!bind(l, "espeak_Initialize", e->initialize) || !bind(l, "espeak_SetSynthCallback", e->setCallback) ||
            !bind(l, "espeak_SetVoiceByName", e->setVoice) || !bind(l, "espeak_SetParameter", e->setParameter) ||
            !bind(l, "espeak_Synth", e->synth) || !bind(l, "espeak_Terminate", e->terminate))
            return nullptr;
        // Without DONT_EXIT a missing data folder would end the whole process.
        e->rate = e->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (e->rate <= 0) return nullptr;
        e->setCallback(&collect);
        // The pinyin voice: prompts are handed over as pinyin with tone numbers, which it reads as Mandarin.
        if (e->setVoice("cmn-latn-pinyin") != EE_OK) {
            e->terminate();
            return nullptr;
        }
        e->setParameter(espeakRATE, kWordsPerMinute, 0);
        return e;
    }

    ~Engine() {
        if (rate > 0 && terminate) terminate();
    }
};

Speech& Speech::shared() {
    static Speech speech;
    return speech;
}

Speech::Speech() = default;

// A prompt already being made is finished before the join returns; those still queued are
// abandoned and their ready flag stays false.
Speech::~Speech() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        held = false;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
}

std::shared_ptr<Speech::Prompt> Speech::request(std::vector<std::string> texts, bool speak) {
    auto prompt = std::make_shared<Prompt>();
    prompt->texts = std::move(texts);
    prompt->speak = speak;
    {
        std::lock_guard lock(mutex);
        // The thread starts with the first request. Checking under the lock keeps two simultaneous
        // callers from both starting one.
        if (!worker.joinable()) worker = std::thread(&Speech::run, this);
        queue.push_back(prompt);
    }
    wake.notify_all();
    return prompt;
}

// Stops the worker before its next prompt; one already being made still runs to its end.
void Speech::hold(bool on) {
    {
        std::lock_guard lock(mutex);
        held = on;
    }
    wake.notify_all();
}

// Tells whether the worker stands at the hold with a prompt to make, not how long the queue is:
// three prompts queued during a hold still give 1.
int Speech::waiting() {
    std::lock_guard lock(mutex);
    return heldCount;
}

void Speech::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        if (stopping) return;
        ++heldCount;
        // The prompt stays in the queue during a hold and is taken out only after release.
        wake.wait(lock, [&] { return stopping || !held; });
        --heldCount;
        if (stopping) return;
        const std::shared_ptr<Prompt> prompt = std::move(queue.front());
        queue.pop_front();
        // Synthesis can be slow, so it runs unlocked and request, hold and waiting stay responsive
        // meanwhile.
        lock.unlock();
        // A dropped prompt skips synthesis but is still marked ready, with no samples added.
        if (!prompt->dropped) make(*prompt);
        // The release store publishes the samples: a reader that sees true through an acquire load
        // also sees them complete.
        prompt->ready.store(true, std::memory_order_release);
        lock.lock();
    }
}

void Speech::make(Prompt& prompt) {
    // 150 ms is 1200 zero samples, added after each text, the last one included.
    const std::vector<int16_t> pause(static_cast<size_t>(msToSamples(150)), 0);
    for (const std::string& text : prompt.texts) {
        const std::vector<int16_t> part = say(text, prompt.speak);
        prompt.samples.insert(prompt.samples.end(), part.begin(), part.end());
        prompt.samples.insert(prompt.samples.end(), pause.begin(), pause.end());
    }
}

// 300 ms at 440 Hz is 2400 samples and 132 whole cycles, so the tone ends close to a zero
// crossing, without a click.
std::vector<int16_t> Speech::tone() {
    constexpr int kMs = 300;
    constexpr double kHz = 440;
    std::vector<int16_t> out(static_cast<size_t>(msToSamples(kMs)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(6000 * std::sin(2 * std::numbers::pi * kHz * i / kLineRate));
    return out;
}

std::vector<int16_t> Speech::say(const std::string& utf8, bool speak) {
    if (!speak) return tone();
    if (auto it = spoken.find(utf8); it != spoken.end()) return it->second;
    // Loading is attempted once; after a failure each later text gets the tone without another
    // try.
    if (!tried) {
        tried = true;
        engine = Engine::load();
    }
    Engine* e = engine.get();
    if (!e) return tone();
    std::vector<int16_t> raw;
    // In synchronous mode the call returns after the callback has delivered the samples, so raw
    // can live on the stack. The size counts the closing NUL.
    const espeak_ERROR rc =
        e->synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &raw);
    if (rc != EE_OK || raw.empty()) return tone();
    std::vector<int16_t> out = resampleToLine(raw, e->rate);
    for (int16_t& s : out)
        s = static_cast<int16_t>(s * kSpeechGain);
    // Kept after resampling and gain, so a repeated text needs only a copy.
    if (spoken.size() < kMaxKeptPrompts) spoken.emplace(utf8, out);
    return out;
}

} // namespace ubox

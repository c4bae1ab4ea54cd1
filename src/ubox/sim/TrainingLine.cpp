/*
 * Plays the far end of a booking call block by block: keys decoded from the caller's audio drive a
 * set of stages, and the prompts these choose fill the audio sent back. Time is counted in samples
 * passed through process, so every delay follows the audio and not the wall clock. In the menu,
 * steps holds the fields to ask for and step the current one; a finished entry either moves step
 * on or has the prompt repeated. Prompts are made on another thread: say only asks for one, and
 * process starts playing it once it is ready.
 */
#include "TrainingLine.h"

#include "LineFormat.h"
#include "Speech.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace ubox {

namespace {

const std::string kBookingNumber = "95105105";
constexpr int64_t kRingMs = 1000;
constexpr int64_t kEntryPauseMs = 2000; // fields without a fixed length end after this quiet spell
constexpr int64_t kIdleMs = 60000;      // nobody keys anything: the line gives up
constexpr int64_t kHangUpDelayMs = 500;
constexpr int kMaxErrors = 3;
constexpr size_t kMaxEntry = 20;
constexpr int kMaxPassengers = 5;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for an empty string as well, so callers check the length themselves.
bool allDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), isDigit);
}

} // namespace

TrainingLine::TrainingLine(bool speak, std::string orderNumber) : TrainingLine(speak, std::move(orderNumber), Menu{}) {}

TrainingLine::TrainingLine(bool speak, std::string orderNumber, Menu menu)
    : speak(speak), orderNumber(std::move(orderNumber)),
      menu(menu), steps{Field::TrainNumber, Field::Date, Field::FromStation, Field::ToStation, Field::Count} {}

// Keys are handled before the audio is filled, so a key that cuts a prompt short silences it
// within the same block.
void TrainingLine::process(const int16_t* tx, int16_t* rx, size_t count, Output& out) {
    if (count > 0)
        for (char key : decoder.feed(tx, count))
            heard(key, out);
    // The samples may be touched only after ready reads true; until then the worker thread may
    // still be writing them.
    if (coming && coming->ready.load(std::memory_order_acquire)) {
        voice = std::move(coming->samples);
        voicePos = 0;
        coming.reset();
        out.said.push_back({std::move(comingText), static_cast<int64_t>(voice.size())});
    }
    const bool endless = menu.kind == Kind::Endless && stage != Stage::Dialing && stage != Stage::Ringing;

    for (size_t i = 0; i < count; ++i) {
        if (stage == Stage::Ringing) {
            // Ring-back, so a recording of the call sounds like one.
            const double t = static_cast<double>(now + static_cast<int64_t>(i)) / kLineRate;
            // The phase comes from the running sample count, not from i alone, so the tone runs on
            // without a click between blocks.
            rx[i] = static_cast<int16_t>(3000 * std::sin(2 * std::numbers::pi * 450 * t));
        } else {
            // The endless menu starts its prompt over as soon as it ends, without a pause.
            if (endless && voicePos == voice.size() && !voice.empty()) voicePos = 0;
            rx[i] = voicePos < voice.size() ? voice[voicePos++] : int16_t{0};
        }
    }
    now += static_cast<int64_t>(count);
    // A prompt still being made counts as speaking too, so the time-outs below measure quiet from
    // the end of a prompt, not from its request.
    if (speaking()) lastActivity = now;

    switch (stage) {
    case Stage::Ringing:
        if (now - stageStarted >= msToSamples(kRingMs)) {
            stage = Stage::Menu;
            out.answered = true;
            lastActivity = now;
            sayBefore(Prompts::welcome());
        }
        break;
    case Stage::Menu: {
        const Field f = steps[step];
        // The ID number is not among these: it ends only with "#", so a caller may pause in the
        // middle of it.
        const bool endsOnPause = f == Field::TrainNumber || f == Field::FromStation || f == Field::ToStation;
        if (endsOnPause && !entry.empty() && now - lastKey >= msToSamples(kEntryPauseMs))
            finishEntry(out);
        else if (menu.kind == Kind::Strict && !speaking() && now - lastActivity >= msToSamples(menu.answerTimeoutMs)) {
            // Asked once more, then the call ends: a strict menu does not wait for ever.
            entry.clear();
            // The first silence makes this 1 and repeats the question; a second one in a row makes
            // it 2 and ends the call.
            if (++unanswered > 1) {
                goodbye();
                break;
            }
            sayBefore(Prompts::noKeyHeard());
        } else if (now - lastActivity >= msToSamples(kIdleMs))
            goodbye();
        break;
    }
    case Stage::Closing:
        if (!speaking() && now - lastActivity >= msToSamples(kHangUpDelayMs)) {
            stage = Stage::Done;
            out.hungUp = true;
        }
        break;
    case Stage::Dialing:
    case Stage::Done:
        break;
    }
}

void TrainingLine::pickUp(Output& out) {
    if (stage != Stage::Dialing) return;
    stage = Stage::Ringing;
    // Backdates the ringing by its full length, so the empty block below finds it over and answers
    // at once.
    stageStarted = now - msToSamples(kRingMs);
    process(nullptr, nullptr, 0, out);
}

std::string TrainingLine::freshOrderNumber() {
    std::random_device seed;
    std::mt19937 gen(seed());
    std::uniform_int_distribution<int> digit(0, 9);
    std::string number = "E";
    for (int i = 0; i < 9; ++i)
        number.push_back(static_cast<char>('0' + digit(gen)));
    return number;
}

void TrainingLine::heard(char key, Output& out) {
    switch (stage) {
    case Stage::Dialing:
        dialed.push_back(key);
        // Only the last eight keys can complete the number, so older ones are dropped: at 17 keys
        // the first 9 go and 8 stay.
        if (dialed.size() > 2 * kBookingNumber.size()) dialed.erase(0, dialed.size() - kBookingNumber.size());
        if (dialed.ends_with(kBookingNumber)) {
            stage = Stage::Ringing;
            stageStarted = now;
        }
        break;
    case Stage::Menu:
        // The endless menu takes this branch as well, and keys are also lost while a prompt is
        // still being made.
        if (menu.kind != Kind::Open && speaking()) {
            // A strict menu hears nothing while it speaks.
            out.discarded.push_back(key);
            break;
        }
        // Callers may key ahead: a key cuts the prompt short.
        hush();
        lastKey = lastActivity = now;
        unanswered = 0;
        take(key, out);
        break;
    case Stage::Ringing:
    case Stage::Closing:
    case Stage::Done:
        break;
    }
}

void TrainingLine::take(char key, Output& out) {
    switch (steps[step]) {
    case Field::Count:
    case Field::FirstConfirm:
    case Field::SecondConfirm:
        // A "#" keyed out of habit after a one-key answer is ignored and not counted as an error.
        if (key == '#') return;
        entry.assign(1, key);
        finishEntry(out);
        return;
    case Field::Date:
        if (key == '#') {
            if (!entry.empty()) finishEntry(out);
            return;
        }
        entry.push_back(key);
        if (entry.size() == 4) finishEntry(out);
        return;
    case Field::TrainNumber:
    case Field::FromStation:
    case Field::ToStation:
    case Field::IdNumber:
        if (key == '#') {
            if (!entry.empty()) finishEntry(out);
            return;
        }
        entry.push_back(key);
        // The 21st key refuses the entry at once, without waiting for "#" or a pause.
        if (entry.size() > kMaxEntry) refuse(out);
        return;
    }
}

bool TrainingLine::valid() const {
    switch (steps[step]) {
    case Field::TrainNumber:
    case Field::FromStation:
    case Field::ToStation:
        return !entry.empty() && entry.size() <= 8 && allDigits(entry);
    case Field::Date: {
        if (entry.size() != 4 || !allDigits(entry)) return false;
        // Both parts are known to be two digits here, so stoi cannot throw. "0105" gives month 1
        // and day 5; "1305" fails on the month.
        const int month = std::stoi(entry.substr(0, 2));
        const int day = std::stoi(entry.substr(2, 2));
        return month >= 1 && month <= 12 && day >= 1 && day <= 31;
    }
    case Field::Count:
        return entry.size() == 1 && entry[0] >= '1' && entry[0] <= '0' + kMaxPassengers;
    case Field::FirstConfirm:
    case Field::SecondConfirm:
        return entry == "1";
    case Field::IdNumber: {
        // 18 characters with the check character keyed as "*" for X, or the old 15-digit numbers.
        if (entry.size() == 15) return allDigits(entry);
        if (entry.size() != 18) return false;
        const char check = entry.back();
        return allDigits(entry.substr(0, 17)) && (isDigit(check) || check == '*');
    }
    }
    return false;
}

void TrainingLine::finishEntry(Output& out) {
    if (!valid()) {
        refuse(out);
        return;
    }
    // Kept before entry is cleared, because the strict menu's next prompt may read it back.
    // Refused entries never get here, so a repeated prompt reads the same number.
    lastEntry = entry;
    if (steps[step] == Field::Count) {
        const int passengers = entry[0] - '0';
        // The count is the last of the five fixed steps, so each passenger's three go at the end:
        // "2" makes 11 steps in all.
        for (int i = 0; i < passengers; ++i)
            steps.insert(steps.end(), {Field::FirstConfirm, Field::IdNumber, Field::SecondConfirm});
    }
    entry.clear();
    errors = 0;
    // Past the last step, steps[step] is out of range; announce leaves the menu stage, so nothing
    // indexes it again.
    if (++step == steps.size()) {
        announce(out);
        return;
    }
    say({promptFor(step)});
}

void TrainingLine::refuse(Output&) {
    entry.clear();
    // A valid entry resets the count, so only the third refusal in a row ends the call.
    if (++errors >= kMaxErrors) {
        goodbye();
        return;
    }
    sayBefore(Prompts::wrongEntry());
}

std::vector<Words> TrainingLine::promptFor(size_t index) const {
    switch (steps[index]) {
    case Field::TrainNumber:
        return {Prompts::trainNumber()};
    case Field::Date:
        return {Prompts::date()};
    case Field::FromStation:
        return {Prompts::fromStation()};
    case Field::ToStation:
        return {Prompts::toStation()};
    case Field::Count:
        return {Prompts::passengerCount()};
    case Field::FirstConfirm:
        // Five fixed steps come first, then three for each passenger: index 5 gives passenger 1,
        // index 8 gives (8 - 5) / 3 + 1 = 2.
        return {Prompts::passenger(static_cast<int>((index - 5) / 3 + 1))};
    case Field::IdNumber:
        return {Prompts::idNumber()};
    case Field::SecondConfirm: {
        if (menu.kind != Kind::Strict || steps[index - 1] != Field::IdNumber) return {Prompts::confirm()};
        // The strict menu reads the number back first, so the caller knows what the "1" confirms.
        std::vector<Words> words{Prompts::youKeyed()};
        for (char c : lastEntry)
            words.push_back(Prompts::character(c));
        words.push_back(Prompts::confirm());
        return words;
    }
    }
    return {};
}

void TrainingLine::hush() {
    // Tells the speech thread that nobody waits for this prompt; it holds its own share, so
    // letting go of ours is not enough.
    if (coming) coming->dropped = true;
    coming.reset();
    voice.clear();
    voicePos = 0;
}

void TrainingLine::sayBefore(Words first) {
    std::vector<Words> words{std::move(first)};
    for (Words& w : promptFor(step))
        words.push_back(std::move(w));
    say(std::move(words));
}

void TrainingLine::say(std::vector<Words> words) {
    hush();
    std::vector<std::string> pinyin;
    // A prompt that was hushed before it played leaves its text here, which would otherwise be
    // reported with the new one.
    comingText.clear();
    for (Words& w : words) {
        comingText += w.text;
        pinyin.push_back(std::move(w.pinyin));
    }
    coming = Speech::shared().request(std::move(pinyin), speak);
    lastActivity = now;
}

TrainingLine::~TrainingLine() {
    // A call may end while its prompt is still being made.
    hush();
}

void TrainingLine::announce(Output& out) {
    std::vector<Words> words{Prompts::booked()};
    for (char c : orderNumber)
        words.push_back(Prompts::character(c));
    Words bye = Prompts::goodbye();
    // The full stop goes into the reported text only, to part the order number from the farewell;
    // the spoken pinyin is unchanged.
    bye.text = "。" + bye.text;
    words.push_back(std::move(bye));
    say(std::move(words));
    // Reported when the announcement is asked for; its entry in said follows once the audio is
    // ready.
    out.orderNumber = orderNumber;
    stage = Stage::Closing;
}

void TrainingLine::goodbye() {
    say({Prompts::goodbye()});
    // From here keys are ignored, and process hangs up once the farewell has played and a short
    // quiet has passed.
    stage = Stage::Closing;
}

} // namespace ubox

#pragma once
#include "telephony/PacingSettings.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <vector>

class UboxApi;

// When the batch's next step may be keyed, by the pacing the operator chose. With the fixed pacing the batch counts
// its own seconds and asks nothing here. Following the voice menu, a step waits until the keys of the step before it
// have gone out on the line (event 28), then listens to the far end: once it has spoken and then been quiet for the
// quiet spell, the prompt is over and the step may go; a menu that says nothing gets the fixed interval; a prompt
// that does not end within the longest prompt time stops the batch. The far end's loudness comes from the library
// (ubox_line_far_levels); a library without it leaves the clock alone to pace.
class MenuPacing {
public:
    enum class Verdict { Wait, Go, Stuck };

    explicit MenuPacing(UboxApi& api) : m_api(api) {}

    void setSettings(const PacingSettings& settings) { m_settings = settings; }
    const PacingSettings& settings() const { return m_settings; }
    bool following() const { return m_settings.mode == PacingSettings::Mode::FollowMenu; }

    // A step's wait begins. keysPending: the step before it handed keys to the box that are still going out.
    // fixedMs: the fixed pacing's interval for this step.
    void begin(bool keysPending, int fixedMs);
    // The keys handed to the box have gone out (event 28).
    void keysOut();
    Verdict verdict();
    // The monitor cell's text while waiting, and why the batch stops when the verdict is Stuck.
    QString waitingText() const;
    QString stuckReason() const { return m_stuck; }

private:
    void listen();
    bool heardSpeech() const;
    int quietMs() const;

    UboxApi& m_api;
    PacingSettings m_settings;
    QElapsedTimer m_clock; // from the wait's start, then from the keys' going out
    bool m_keysPending = false;
    int m_fixedMs = 0;
    int64_t m_next = -1;     // the next frame to read; -1 before the first read
    int64_t m_from = 0;      // frames from here on belong to this wait
    int64_t m_lastLoud = -1; // the last loud frame of this wait
    int m_loudFrames = 0;
    QString m_stuck;
    std::vector<uint16_t> m_levels;
};

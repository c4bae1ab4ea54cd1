#pragma once
#include <QString>

// How the batch paces its steps (工具 → 线路设置, 拨号节奏), kept in Trelwick.ini under [Dialing].
// Fixed: six, three and three seconds from each step's send, as the booking line has always been keyed.
// FollowMenu: each step is keyed once the voice menu's prompt has ended (speech, then quiet for QuietMs), at the
// latest after the fixed interval when the menu says nothing; a prompt that goes on for LongestPromptSeconds stops
// the batch.
struct PacingSettings {
    enum class Mode { Fixed, FollowMenu };

    static constexpr int DefaultQuietMs = 500;
    static constexpr int DefaultThreshold = 200;
    static constexpr int DefaultLongestPromptSeconds = 30;

    Mode mode = Mode::Fixed;
    int quietMs = DefaultQuietMs;     // 200-5000: a pause inside a prompt is shorter than this
    int threshold = DefaultThreshold; // 20-8000: mean absolute sample value of 20 ms that counts as speech
    int longestPromptSeconds = DefaultLongestPromptSeconds; // 5-300

    static PacingSettings load();
    // False when the settings file could not be written.
    bool save() const;
};

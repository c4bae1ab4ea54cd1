/*
 * Loads the dialing pace from the settings and writes it back under the same four keys. Numbers
 * are clamped on loading only: save() writes the members as they stand, and a value out of range
 * is pulled in at the next load.
 */
#include "telephony/PacingSettings.h"

#include "common/Settings.h"

#include <algorithm>

PacingSettings PacingSettings::load() {
    const Settings s;
    PacingSettings p;
    // Any text other than exactly "menu" gives Fixed.
    p.mode = s.value(QStringLiteral("Dialing/Pacing")) == QLatin1String("menu") ? Mode::FollowMenu : Mode::Fixed;
    // A stored 50 becomes 200, a stored 9000 becomes 5000.
    p.quietMs = std::clamp(s.intValue(QStringLiteral("Dialing/QuietMs"), DefaultQuietMs), 200, 5000);
    p.threshold = std::clamp(s.intValue(QStringLiteral("Dialing/SpeechLevel"), DefaultThreshold), 20, 8000);
    p.longestPromptSeconds =
        std::clamp(s.intValue(QStringLiteral("Dialing/LongestPrompt"), DefaultLongestPromptSeconds), 5, 300);
    return p;
}

bool PacingSettings::save() const {
    Settings s;
    // The chain stops at the first write that fails, so the keys after it are not written.
    return s.setValue(QStringLiteral("Dialing/Pacing"),
                      mode == Mode::FollowMenu ? QStringLiteral("menu") : QStringLiteral("fixed")) &&
           s.setValue(QStringLiteral("Dialing/QuietMs"), QString::number(quietMs)) &&
           s.setValue(QStringLiteral("Dialing/SpeechLevel"), QString::number(threshold)) &&
           s.setValue(QStringLiteral("Dialing/LongestPrompt"), QString::number(longestPromptSeconds));
}

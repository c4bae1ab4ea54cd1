/*
 * Reads the update settings from an ini file into a plain struct, trimming texts and replacing
 * unusable numbers, so that callers get positive limits.
 */
#include "updater/UpdateSettings.h"

#include "common/Settings.h"

namespace {
// A missing, unreadable or non-positive value takes the default.
int positive(const Settings& ini, const QString& key, int fallback) {
    const int v = ini.intValue(key, fallback);
    // With a fallback of 30, both 0 and -5 give 30, while 1 is kept.
    return v > 0 ? v : fallback;
}
} // namespace

UpdateSettings UpdateSettings::load() {
    const Settings ini(QStringLiteral("Update.ini"));
    UpdateSettings s;
    s.host = ini.value(QStringLiteral("Update/Host")).trimmed();
    s.publicKey = ini.value(QStringLiteral("Update/PublicKey")).trimmed();
    s.timeoutSeconds = positive(ini, QStringLiteral("Update/Timeout"), DefaultTimeout);
    s.maxSizeMegabytes = positive(ini, QStringLiteral("Update/MaxSize"), DefaultMaxSize);
    s.deadlineSeconds = positive(ini, QStringLiteral("Update/Deadline"), DefaultDeadline);
    return s;
}

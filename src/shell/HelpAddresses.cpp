/*
 * Looks each address up by its key at every call, keeping nothing here, and trims it, so a value
 * of blanks alone comes back empty.
 */
#include "shell/HelpAddresses.h"

#include "common/Settings.h"

namespace {
QString setting(const char* key, const char* fallback) {
    return Settings().value(QString::fromLatin1(key), QString::fromUtf8(fallback)).trimmed();
}
} // namespace

namespace HelpAddresses {
QString site() {
    return setting("Help/Site", "http://www.trelwick.example/");
}
QString feedback() {
    return setting("Help/Feedback", "support@trelwick.example");
}
QString help() {
    return setting("Help/Url", "");
}
} // namespace HelpAddresses

#include "updater/UpdateSettings.h"

#include "common/Settings.h"

UpdateSettings UpdateSettings::load() {
    const Settings ini(QStringLiteral("Update.ini"));
    UpdateSettings s;
    s.host = ini.value(QStringLiteral("Update/Host")).trimmed();
    s.publicKey = ini.value(QStringLiteral("Update/PublicKey")).trimmed();
    const int timeout = ini.intValue(QStringLiteral("Update/Timeout"), DefaultTimeout);
    s.timeoutSeconds = timeout > 0 ? timeout : DefaultTimeout;
    return s;
}

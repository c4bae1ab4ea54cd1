#pragma once
#include <QString>

// The deployment settings of Update, in Update.ini beside it.
struct UpdateSettings {
    QString host;                        // Update/Host: the publisher's web server, "name" or "name:port"
    QString publicKey;                   // Update/PublicKey: the publisher's Ed25519 key (PEM or base64 of the raw key)
    int timeoutSeconds = DefaultTimeout; // Update/Timeout: a transfer with no data for this long fails
    int maxSizeMegabytes = DefaultMaxSize; // Update/MaxSize: a release larger than this many MiB is refused
    int deadlineSeconds = DefaultDeadline; // Update/Deadline: a transfer not finished after this long fails

    static constexpr int DefaultTimeout = 30;
    static constexpr int DefaultMaxSize = 256;
    static constexpr int DefaultDeadline = 600;
    static UpdateSettings load();

    qint64 maxSizeBytes() const { return qint64(maxSizeMegabytes) * 1024 * 1024; }
};

#pragma once
#include <QString>

// The desktop's Secret Service keyring (the store desktop programs share), reached through qtkeychain. Its calls are
// asynchronous; each one here waits for its answer in a local event loop with a bound: the windows keep painting,
// the operator's input waits. Only asked on the GUI thread and only where the session says which message bus it has
// (never one started on the fly): otherwise it counts as away.
namespace Keyring {

enum class Answer { Done, NotFound, Away };

struct Read {
    Answer answer = Answer::Away;
    QString value;
};

Read read(const QString& key);
Answer write(const QString& key, const QString& value);
Answer remove(const QString& key);

// The service the entries are kept under (secret-tool's "server" attribute; the key is its "user").
inline const QString Service = QStringLiteral("Trelwick");

} // namespace Keyring

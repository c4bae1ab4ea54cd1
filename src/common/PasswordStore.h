#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// Where the program's passwords (the SIP line's, the office server's) are kept: in the desktop's keyring when one
// answers, else sealed (SecretSeal) under the database key in the settings file. "<setting>Store=keyring" in the
// settings file says that the password is in the keyring (its entry named after the setting and the settings file);
// the setting itself then holds nothing. A sealed value found while a keyring answers moves there and leaves the file.
// GUI thread only (the keyring is asked there).
namespace PasswordStore {

enum class Place { None, Keyring, File };
enum class Trouble {
    None,
    KeyringAway,  // kept in the keyring, which does not answer now (not running, locked)
    KeyringLost,  // the keyring answers but no longer has it
    SealDoesNotOpen // sealed under another database key, or damaged
};

struct Slot {
    QString setting;    // e.g. "Line/Password"
    QByteArray purpose; // the seal's purpose
};

struct Found {
    Place place = Place::None;
    Trouble trouble = Trouble::None;
    std::optional<QString> password; // "" when none is kept; nullopt when it is kept but cannot be had now
};

// Where the settings file says the password is, without asking the keyring.
Place place(const Slot& slot);
Found read(const Slot& slot);
// Keeps password (empty: none is kept any more): the keyring first, else sealed in the file. The place it went to;
// nullopt with why (in the operator's words) when it could be kept nowhere: nothing was changed then.
std::optional<Place> write(const Slot& slot, const QString& password, QString* why = nullptr);

// For the settings windows: where the password is kept, in the operator's words (one short line), and what that
// means (the line's tool tip).
QString placeText(Place place);
QString placeDetail(Place place);
// The keyring entry's name (secret-tool's "user" attribute under service Keyring::Service).
QString keyringKey(const Slot& slot);

} // namespace PasswordStore

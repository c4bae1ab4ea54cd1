#include "common/PasswordStore.h"

#include "common/Keyring.h"
#include "common/SecretSeal.h"
#include "common/Settings.h"

namespace {

const QString InKeyring = QStringLiteral("keyring");

QString storeSetting(const PasswordStore::Slot& slot) {
    return slot.setting + QStringLiteral("Store");
}

QString databaseKey(const Settings& s) {
    return s.value(QStringLiteral("Database/Password"));
}

} // namespace

namespace PasswordStore {

QString keyringKey(const Slot& slot) {
    // One entry per settings file: two program folders of one user keep their own passwords.
    return slot.setting + QLatin1Char('@') + Settings().path();
}

Place place(const Slot& slot) {
    const Settings s;
    if (s.value(storeSetting(slot)) == InKeyring) return Place::Keyring;
    return s.value(slot.setting).trimmed().isEmpty() ? Place::None : Place::File;
}

Found read(const Slot& slot) {
    Settings s;
    Found found;
    found.place = place(slot);
    if (found.place == Place::None) {
        found.password = QString();
        return found;
    }
    if (found.place == Place::Keyring) {
        const Keyring::Read r = Keyring::read(keyringKey(slot));
        if (r.answer == Keyring::Answer::Done)
            found.password = r.value;
        else
            found.trouble = r.answer == Keyring::Answer::NotFound ? Trouble::KeyringLost : Trouble::KeyringAway;
        return found;
    }
    found.password = SecretSeal::open(s.value(slot.setting), databaseKey(s), slot.purpose);
    if (!found.password) {
        found.trouble = Trouble::SealDoesNotOpen;
        return found;
    }
    // The sealed value moves into the keyring once one answers; the file keeps it until the keyring has it.
    if (!found.password->isEmpty() && Keyring::write(keyringKey(slot), *found.password) == Keyring::Answer::Done &&
        s.setValue(storeSetting(slot), InKeyring)) {
        if (s.setValue(slot.setting, QString()))
            found.place = Place::Keyring;
        else
            s.setValue(storeSetting(slot), QString()); // the sealed value stays, and stays the one read
    }
    return found;
}

std::optional<Place> write(const Slot& slot, const QString& password, QString* why) {
    Settings s;
    const Place before = place(slot);
    const auto failed = [&](const QString& text) -> std::optional<Place> {
        if (why) *why = text;
        return std::nullopt;
    };
    if (password.isEmpty()) {
        if (before == Place::Keyring) Keyring::remove(keyringKey(slot));
        if (!s.setValue(slot.setting, QString()) || !s.setValue(storeSetting(slot), QString()))
            return failed(s.writeFailure());
        return Place::None;
    }
    if (Keyring::write(keyringKey(slot), password) == Keyring::Answer::Done) {
        if (!s.setValue(storeSetting(slot), InKeyring) || !s.setValue(slot.setting, QString()))
            return failed(s.writeFailure());
        return Place::Keyring;
    }
    // No keyring: the seal needs the database key; without one nothing is sealed with a key anybody could know.
    const QString sealed = SecretSeal::seal(password, databaseKey(s), slot.purpose);
    if (sealed.isEmpty())
        return failed(QStringLiteral("没有可用的桌面密钥环，设置文件中也没有数据库密钥（Database/Password），"
                                     "密码无法加密保存，没有保存。请在桌面密钥环可用时再保存密码。"));
    if (!s.setValue(slot.setting, sealed) || !s.setValue(storeSetting(slot), QString()))
        return failed(s.writeFailure());
    // An older copy left in a keyring that has come back must not pass for the password later.
    if (before == Place::Keyring) Keyring::remove(keyringKey(slot));
    return Place::File;
}

QString placeText(Place place) {
    switch (place) {
    case Place::Keyring:
        return QStringLiteral("密码保存在桌面密钥环中。");
    case Place::File:
        return QStringLiteral("密码加密保存在本机设置文件中（无桌面密钥环）。");
    default:
        return QStringLiteral("没有保存密码。");
    }
}

QString placeDetail(Place place) {
    switch (place) {
    case Place::Keyring:
        return QStringLiteral("密码由桌面的密钥环保管，设置文件中没有它。");
    case Place::File:
        return QStringLiteral("设置文件中同时保存着数据库密钥：拿到整个设置文件的人能解开这个密码。"
                              "桌面密钥环可用时，密码会自动移入密钥环。");
    default:
        return QStringLiteral("保存时存入桌面密钥环；没有密钥环时加密存入本机设置文件。");
    }
}

} // namespace PasswordStore

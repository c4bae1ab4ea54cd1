/*
 * Takes the permissions of group and others off the local recordings and their folders. narrow()
 * notes which folder is the office share and opens the base; narrowFolder() handles that folder
 * and its entries, going one level down, and narrowOpen() changes the mode. Checks and changes go
 * through the same open descriptor, so a name exchanged in between cannot redirect them. What
 * cannot be opened or read is skipped silently.
 */
#include "telephony/RecordingPrivacy.h"

#include "common/RecordingPaths.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordingPrivacy {
namespace {

// Entries read in all, the groups' folders together: what lies beyond is left as it is.
constexpr int MaxEntries = 100000;

// Passed by reference through the recursion, so the entry count covers all folders together. The
// share is known by device and inode, which match whatever path leads to it.
struct Walk {
    dev_t shareDevice = 0;
    ino_t shareInode = 0;
    bool share = false;
    int entries = 0;
};

// An entry opened without following a link; -1 when it is a link or cannot be opened.
int openEntry(int folder, const char* name) {
    // O_NONBLOCK keeps the open from waiting when the entry is a FIFO.
    return ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

void narrowOpen(int fd, const struct stat& st) {
    // Mode 0644 becomes 0600 and 0755 becomes 0700; a file already at 0600 is not touched.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
}

// groups is true for the base folder only; the recursive call passes false, which ends the descent
// after one level.
void narrowFolder(int fd, bool groups, Walk& walk) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // Must come before narrowOpen, or the share's own mode would be changed.
    if (walk.share && st.st_dev == walk.shareDevice && st.st_ino == walk.shareInode) return;
    narrowOpen(fd, st);
    // closedir() closes the descriptor it was given, so it gets a duplicate; fd stays open for
    // openEntry and is closed by the caller.
    const int listed = ::dup(fd);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (++walk.entries > MaxEntries) break;
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        const bool wav = name.toLower().endsWith(".wav");
        // In a group's folder only *.wav names are opened; in the base any name may be a group's
        // folder.
        if (!wav && !groups) continue;
        const int entry = openEntry(fd, e->d_name);
        if (entry < 0) continue;
        struct stat est {};
        if (::fstat(entry, &est) == 0) {
            if (S_ISDIR(est.st_mode) && groups)
                narrowFolder(entry, false, walk);
            else if (S_ISREG(est.st_mode) && wav)
                narrowOpen(entry, est);
        }
        ::close(entry);
    }
    ::closedir(dir);
}

} // namespace

void narrow(const QString& baseFolder) {
    Walk walk;
    const QString share = RecordingPaths::sharedBase();
    struct stat st {};
    if (!share.isEmpty() && ::stat(QFile::encodeName(QDir::cleanPath(share)).constData(), &st) == 0) {
        walk.share = true;
        walk.shareDevice = st.st_dev;
        walk.shareInode = st.st_ino;
    }
    // cleanPath also drops a trailing slash, with which O_NOFOLLOW would not stop a link from
    // being followed.
    const QByteArray base = QFile::encodeName(QDir::cleanPath(baseFolder));
    const int fd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    narrowFolder(fd, true, walk);
    ::close(fd);
}

} // namespace RecordingPrivacy

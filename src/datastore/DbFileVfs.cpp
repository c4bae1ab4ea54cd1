/*
 * Registers an SQLite file layer that passes the calls on to the system's layer and counts the
 * size of the main database file as it goes. name() registers the layer once, open() pairs each
 * system file with a File record, and the method table forwards through that record. Successful
 * writes and truncations update made, which madeSize() exposes to compare with the size on disk.
 */
#include "datastore/DbFileVfs.h"

#include <algorithm>
#include <mutex>

namespace DbFileVfs {
namespace {

// Our part of an open file; the system layer's own file object follows it in the same allocation.
struct File {
    // Must stay the first member: the engine holds a pointer to this base, and of() casts it back
    // to the whole File.
    sqlite3_file base;
    sqlite3_int64 made; // main database file only
    bool mainDb;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
// The system's file object starts right after File, so the size must keep it aligned. With 8-byte
// pointers File takes 8 + 8 + 1 bytes, padded to 24.
static_assert(sizeof(File) % alignof(sqlite3_int64) == 0);

File* of(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return of(f)->real();
}
const sqlite3_io_methods* next(sqlite3_file* f) {
    return real(f)->pMethods;
}

// The system's own layer, found once when this one is registered.
sqlite3_vfs* systemVfs = nullptr;
sqlite3_vfs* system() {
    return systemVfs;
}

// The entries are matched by position to the fields of sqlite3_io_methods, so their order must not
// change. The leading 3 is the interface version, which includes the shared-memory and fetch calls
// at the end.
sqlite3_io_methods methods = {
    3,
    [](sqlite3_file* f) {
        const int rc = next(f)->xClose(real(f));
        f->pMethods = nullptr;
        return rc;
    },
    [](sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
        return next(f)->xRead(real(f), buf, amount, offset);
    },
    [](sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
        const int rc = next(f)->xWrite(real(f), buf, amount, offset);
        // Only a write past the end raises the size. With made at 8192, writing 4096 bytes at
        // offset 8192 gives 12288, while rewriting the 4096 bytes at offset 0 leaves 8192. A
        // failed write changes nothing.
        if (rc == SQLITE_OK && of(f)->mainDb) of(f)->made = std::max(of(f)->made, offset + amount);
        return rc;
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        const int rc = next(f)->xTruncate(real(f), size);
        if (rc == SQLITE_OK && of(f)->mainDb) of(f)->made = size;
        return rc;
    },
    [](sqlite3_file* f, int flags) { return next(f)->xSync(real(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return next(f)->xFileSize(real(f), size); },
    [](sqlite3_file* f, int lock) { return next(f)->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return next(f)->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return next(f)->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return next(f)->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return next(f)->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return next(f)->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return next(f)->xShmMap(real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) { return next(f)->xShmLock(real(f), offset, n, flags); },
    [](sqlite3_file* f) { next(f)->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return next(f)->xShmUnmap(real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return next(f)->xFetch(real(f), offset, amount, out);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) { return next(f)->xUnfetch(real(f), offset, page); },
};

int open(sqlite3_vfs*, const char* path, sqlite3_file* f, int flags, int* outFlags) {
    File* file = of(f);
    // The engine calls xClose only on a file whose pMethods is set, so it stays null until the
    // system's file is known to be usable.
    file->base.pMethods = nullptr;
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->made = 0;
    sqlite3_vfs* sys = system();
    const int rc = sys->xOpen(sys, path, file->real(), flags, outFlags);
    // The system's layer left nothing to close. If it set its methods despite an error, the code
    // goes on and installs ours, so that the engine's xClose reaches the system's file.
    if (!file->real()->pMethods) return rc;
    // Every method is passed on, so the layer offers no more than the system's file does.
    if (file->real()->pMethods->iVersion < methods.iVersion) {
        // Closed here because base.pMethods is still null and the engine will not do it. An older
        // table, say version 1, has no shared-memory entries to forward to.
        file->real()->pMethods->xClose(file->real());
        return SQLITE_CANTOPEN;
    }
    file->base.pMethods = &methods;
    // The count starts from what is on disk: an existing file of 40960 bytes begins at 40960, a
    // new one at 0.
    if (rc == SQLITE_OK && file->mainDb) file->real()->pMethods->xFileSize(file->real(), &file->made);
    return rc;
}

} // namespace

const char* name() {
    // Static because SQLite keeps the pointer after registration, and the returned name is used
    // for later opens.
    static sqlite3_vfs vfs;
    static std::once_flag registered;
    std::call_once(registered, [] {
        systemVfs = sqlite3_vfs_find(nullptr);
        sqlite3_vfs* sys = systemVfs;
        // Copying the system's layer takes over its version and path limit; the fields set below
        // replace what must differ.
        vfs = *sys;
        vfs.pNext = nullptr;
        vfs.zName = "trelwick-sized";
        // The engine allocates this many bytes per open file: our File first, then room for the
        // system's own object.
        vfs.szOsFile = int(sizeof(File)) + sys->szOsFile;
        vfs.pAppData = nullptr;
        vfs.xOpen = open;
        // The remaining calls take the system layer's own object, whose private data they may read.
        vfs.xDelete = [](sqlite3_vfs*, const char* p, int s) { return system()->xDelete(system(), p, s); };
        vfs.xAccess = [](sqlite3_vfs*, const char* p, int f, int* out) {
            return system()->xAccess(system(), p, f, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* p, int n, char* out) {
            return system()->xFullPathname(system(), p, n, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, const char* p) { return system()->xDlOpen(system(), p); };
        vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { system()->xDlError(system(), n, out); };
        vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return system()->xDlSym(system(), h, s); };
        vfs.xDlClose = [](sqlite3_vfs*, void* h) { system()->xDlClose(system(), h); };
        vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return system()->xRandomness(system(), n, out); };
        vfs.xSleep = [](sqlite3_vfs*, int us) { return system()->xSleep(system(), us); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return system()->xCurrentTime(system(), out); };
        vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return system()->xGetLastError(system(), n, out); };
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
            return system()->xCurrentTimeInt64(system(), out);
        };
        vfs.xSetSystemCall = [](sqlite3_vfs*, const char* n, sqlite3_syscall_ptr p) {
            return system()->xSetSystemCall(system(), n, p);
        };
        vfs.xGetSystemCall = [](sqlite3_vfs*, const char* n) { return system()->xGetSystemCall(system(), n); };
        vfs.xNextSystemCall = [](sqlite3_vfs*, const char* n) { return system()->xNextSystemCall(system(), n); };
        // The 0 keeps the system's layer as the default, so a database goes through this one only
        // when opened with its name.
        sqlite3_vfs_register(&vfs, 0);
    });
    return vfs.zName;
}

const sqlite3_int64* madeSize(sqlite3* db) {
    sqlite3_file* f = nullptr;
    // Comparing the method table proves that f really is one of our File records; casting another
    // layer's file would read foreign memory.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || f->pMethods != &methods)
        return nullptr;
    // Points into the open file's record, so the caller sees later changes without asking again,
    // and must drop the pointer before db closes.
    return &of(f)->made;
}

} // namespace DbFileVfs

/*
 * Finds and calls the library's entry point at run time; error, when given, is written only on a
 * failure to load, to find the entry or to get 0 back.
 */
#include "shell/RegisterDll.h"

#include <QLibrary>

bool RegisterDll(const QString& path, QString* error) {
    QLibrary library(path);
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return false;
    }
    using Entry = long (*)();
    const auto entry = reinterpret_cast<Entry>(library.resolve("DllRegisterServer"));
    bool ok = false;
    if (!entry) {
        if (error)
            *error = library.errorString();
    } else {
        const long rc = entry();
        ok = rc == 0;
        if (!ok && error)
            *error = QStringLiteral("DllRegisterServer: %1").arg(rc);
    }
    // Not before this point, since entry points into the library's code.
    library.unload();
    return ok;
}

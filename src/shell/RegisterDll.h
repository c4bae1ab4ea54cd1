#pragma once
#include <QString>

// Loads the library at path, calls its "DllRegisterServer" entry point and unloads it. Returns true only when the
// library loaded, had the entry point and reported success (0); callers tell the operator about a failure.
bool RegisterDll(const QString& path, QString* error = nullptr);

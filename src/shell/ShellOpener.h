#pragma once
#include <QString>

// Hands programs and addresses to the desktop, as the shell's "open" would: a program starts on its own (nobody
// waits for it), a web or mailto address goes to the desktop's handler. Tests put a recording opener in its place.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // false when the program could not be started
    virtual bool openProgram(const QString& path);
    // false when no handler took the address
    virtual bool openAddress(const QString& address);
};

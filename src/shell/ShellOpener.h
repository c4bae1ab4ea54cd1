#pragma once
#include <QString>

#include <functional>

// Hands programs and addresses to the desktop, as the shell's "open" would: a program starts on its own (nobody
// waits for it), a web, file or mailto address goes to the desktop's opener. Tests put a recording opener in its
// place.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // false when the program could not be started
    virtual bool openProgram(const QString& path);
    // The opener answers only when it ends, so its failure comes later: `failed` runs once, at once when there is no
    // opener or it cannot start, or when it ends with a failure status (xdg-open ends with 3 when no program takes
    // the address, as on a desktop without a browser). An opener still running when the program ends is left to run.
    virtual void openAddress(const QString& address, std::function<void()> failed);
};

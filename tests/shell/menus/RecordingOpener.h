#pragma once
#include "shell/ShellOpener.h"

#include <QStringList>

// Records what would have been handed to the desktop: "program <path>" and "address <address>". With refuse set,
// nothing takes them, as on a desktop without a handler (no xdg-open) or a program that cannot start.
class RecordingOpener : public ShellOpener {
public:
    explicit RecordingOpener(QStringList& log, bool refuse = false) : m_log(log), m_refuse(refuse) {}
    bool openProgram(const QString& path) override {
        m_log.append(QStringLiteral("program ") + path);
        return !m_refuse;
    }
    void openAddress(const QString& address, std::function<void()> failed) override {
        m_log.append(QStringLiteral("address ") + address);
        if (m_refuse) failed();
    }

private:
    QStringList& m_log;
    bool m_refuse;
};

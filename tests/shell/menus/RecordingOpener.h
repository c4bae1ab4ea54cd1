#pragma once
#include "shell/ShellOpener.h"

#include <QStringList>

// Records what would have been handed to the desktop: "program <path>" and "address <address>".
class RecordingOpener : public ShellOpener {
public:
    explicit RecordingOpener(QStringList& log) : m_log(log) {}
    bool openProgram(const QString& path) override {
        m_log.append(QStringLiteral("program ") + path);
        return true;
    }
    bool openAddress(const QString& address) override {
        m_log.append(QStringLiteral("address ") + address);
        return true;
    }

private:
    QStringList& m_log;
};

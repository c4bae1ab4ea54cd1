#pragma once
#include "telephony/UboxApi.h"

#include <QMap>
#include <QStringList>

#include <deque>

// A scripted box library: records every call in order ("open", "hook_off 5", "product 5", "send 5 123#",
// "record 5 <path>", "stop 5", "line 5", "mode", "close") and answers each operation with its queued results, else a
// default. A successful recording creates its file, as the library does.
class FakeUbox : public UboxApi {
public:
    ~FakeUbox() override {
        if (lastCalls) *lastCalls = calls;
    }
    int32_t open() override;
    int32_t close() override;
    int32_t softHookOff(int32_t handle) override;
    int32_t productId(int32_t handle) override;
    int32_t sendDtmf(int32_t handle, const QString& keys) override;
    int32_t recordFile(int32_t handle, const QString& path) override;
    int32_t stopRecord(int32_t handle) override;
    int32_t lineState(int32_t handle) override;
    int32_t workMode() override;
    bool offersLineSettings() override { return lineExtension; }
    bool offersHookOn() override { return lineExtension; }
    int32_t lineConfigure(const QByteArray& settings) override;
    int32_t softHookOn(int32_t handle) override;
    LineStatus lineStatus() override { return status; }
    LineStatus lineCheck(const QByteArray& settings) override;
    LineStatus testRegistration(const QByteArray& settings, int32_t timeoutMs) override;
    int32_t lineSecurity() override { return security; }

    // Queues the next result of an operation, by the name it has in the call log ("open", "send", "record", ...).
    void next(const QString& op, int32_t result) { m_results[op].push_back(result); }
    // The calls whose log entry starts with prefix.
    QStringList callsOf(const QString& prefix) const;

    QStringList calls;
    // Receives the call log when the library binding goes away, for tests of what happens on the way out.
    QStringList* lastCalls = nullptr;
    int32_t product = 2;
    int32_t lineStateValue = 1;
    int32_t workModeValue = 0;
    // Event 1 with this handle follows a successful open, from the library's side (0: none).
    int32_t handleOnOpen = 0;
    // Successful recordings so far; each file holds "RIFF fake recording <n>".
    int recordings = 0;
    // The line extension ("configure <text>", "hook_on 5", "test_registration <text>"); off like an older library.
    bool lineExtension = false;
    LineStatus status;       // what ubox_line_status answers
    LineStatus registration; // what a registration test answers
    LineStatus check;        // what the settings check answers ("check <text>" in the log)
    int32_t security = -1;   // what ubox_line_security answers; -1: a library without it

private:
    int32_t take(const QString& op, int32_t fallback);
    QMap<QString, std::deque<int32_t>> m_results;
};

#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The last line status as the library keeps it: a SIP status code (0: none) and its text.
struct LineStatus {
    int32_t code = 0;
    QString text;
};

// The box library's operations as this room calls them. The program talks to the library itself (PhonicUbox);
// unit tests script the answers. Events do not come back through here: the library reports them to
// UboxEventCallback, which hands them to the GUI thread.
class UboxApi {
public:
    virtual ~UboxApi() = default;

    // Opens the connection with UboxEventCallback as the event callback; the handle follows as event 1.
    virtual int32_t open() = 0;
    virtual int32_t close() = 0;
    virtual int32_t softHookOff(int32_t handle) = 0;
    virtual int32_t productId(int32_t handle) = 0;
    virtual int32_t sendDtmf(int32_t handle, const QString& keys) = 0;
    virtual int32_t recordFile(int32_t handle, const QString& path) = 0;
    virtual int32_t stopRecord(int32_t handle) = 0;
    virtual int32_t lineState(int32_t handle) = 0;
    virtual int32_t workMode() = 0;

    // The line extension. A library may lack it (a vendor's, or one older than the SIP line): the program then runs
    // the library's own line and offers no hang-up.
    virtual bool offersLineSettings() { return false; }
    virtual bool offersHookOn() { return false; }
    // settings: the "key=value" lines of the line settings; results as the other operations.
    virtual int32_t lineConfigure(const QByteArray&) { return -4; }
    virtual int32_t softHookOn(int32_t) { return -4; }
    virtual LineStatus lineStatus() { return {}; }
    // The library's own check of line settings: code 0 when it would take them, else the error and its reason.
    // A library without the check takes every setting here (and judges them when configured).
    virtual LineStatus lineCheck(const QByteArray&) { return {}; }
    // The UBOX_SECURE_* flags of the line's current or last call; -1 when the library does not say.
    virtual int32_t lineSecurity() { return -1; }
    // Registers once and unregisters; blocks up to timeoutMs, so callers keep it off the GUI thread.
    virtual LineStatus testRegistration(const QByteArray&, int32_t) { return {}; }
    // The far end's loudness per 20 ms frame of line time, from frame `since` on (ubox_line_far_levels): the number
    // copied into `levels`, `first` the frame of the first; negative when the library cannot tell (a library without
    // it, or no connection open). Callers then pace by the clock alone.
    virtual int32_t farLevels(int64_t, std::vector<uint16_t>&, int64_t&) { return -4; }
};

#pragma once
#include <QString>

#include <cstdint>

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
};

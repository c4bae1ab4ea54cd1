#pragma once
#include "ubox/phonic_ubox.h"

class UboxConnection;

// The callback handed to ubox_open. The library calls it on its own thread: it copies the event and queues it to
// the connection on the GUI thread, in arrival order. It never waits, never touches a widget and lets nothing
// escape into the library.
void UBOX_API UboxEventCallback(int32_t handle, int32_t event, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4);

namespace UboxEvents {
// The connection that receives the events (the program has one); nullptr drops them.
void setReceiver(UboxConnection* connection);
// Clears the receiver only if it is still this connection.
void releaseReceiver(UboxConnection* connection);
} // namespace UboxEvents

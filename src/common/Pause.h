#pragma once
#include <functional>

// Every blocking wait on the GUI thread goes through here, so tests can make waits instant and observe them.
namespace Pause {

void wait(int milliseconds);
// Replaces the wait (tests); an empty function restores the real, blocking wait.
void setHandler(std::function<void(int)> handler);

} // namespace Pause

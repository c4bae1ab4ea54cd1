#pragma once
class GroupBar;

// Reads the groups again after another seat added, renamed or deleted one, keeping the group on show. True when
// that group is gone (the newest is then on show and groupChanged() has reloaded the passenger list).
namespace GroupFollow {
bool reload(GroupBar& bar);
}

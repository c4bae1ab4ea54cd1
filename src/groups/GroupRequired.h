#pragma once
#include "groups/SelectedGroup.h"

#include <QWidget>

// Commands that work on a group's passengers, when no group is selected (a new database has none), say where groups
// are made and offer to open the group administration.
namespace GroupRequired {

// True when group holds a group; otherwise asks and, on 是, opens the administration (group.openAdmin()).
bool check(QWidget* owner, SelectedGroup& group);

} // namespace GroupRequired

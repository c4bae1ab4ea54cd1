/*
 * Reloads the bar and restores the group by its Uniqid, since its row may have moved.
 */
#include "groups/GroupFollow.h"

#include "groups/GroupBar.h"

#include <QSignalBlocker>

namespace GroupFollow {

bool reload(GroupBar& bar) {
    const QVariant shown = bar.Grouplist->currentData();
    bar.GetGroupList();
    const int i = shown.isValid() ? bar.Grouplist->findData(shown) : -1;
    if (i < 0) {
        if (shown.isValid())
            bar.GrouplistChange();
        return shown.isValid();
    }
    for (QComboBox* f : {bar.Grouplist, bar.TrainNumber, bar.nDate, bar.nFromStation, bar.nToStation}) {
        const QSignalBlocker block(f);
        f->setCurrentIndex(i);
    }
    // GetGroupList derived the paths from the newest group, so they are redone for the restored
    // one.
    bar.updateRecordPaths();
    return false;
}

} // namespace GroupFollow

#pragma once
#include "passengers/PassengerRows.h"

#include <QStringList>

class ProcessPanel;

namespace PassengerLoad {

// Runs the list's query and turns each passenger into a list row: not ticked, caption and icon from the status
// (none for a status other than 0, 1 and 2), the recording flag from the group's folder or its folder in the office
// share, an empty monitor cell. The progress panel counts the rows. Database errors throw DbError.
PassengerRows rows(const QStringList& query, const QString& recordFolder, const QString& sharedFolder,
                   ProcessPanel& progress);

} // namespace PassengerLoad

#pragma once
#include <QString>

class SelectedGroup;

// Whether a call of the group can be recorded, asked before it matters (before the first key of a batch) and said
// with the folder and the cause when a recording does not start.
namespace RecordingCheck {

// Empty when the group's recording folder takes a recording now; else what the operator is told.
QString problem(const SelectedGroup& group);
// What the operator is told when the recording into temp (empty when none could be prepared) did not start.
QString notStarted(const SelectedGroup& group, const QString& temp);

} // namespace RecordingCheck

#pragma once
#include <QString>

class QTreeView;

// Column widths the operator sets in a list are kept in the settings under key and given back the next time the list
// is made. The last column fills the rest of the list's width, so only the others are kept.
void rememberColumnWidths(QTreeView* list, const QString& key);

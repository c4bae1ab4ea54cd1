#pragma once
#include <QString>

class QHeaderView;

// Column widths the operator sets in a list are kept in the settings under key and given back the next time the list
// is made (header: the list's column header). The last column fills the rest of the list's width, so only the others are kept.
void rememberColumnWidths(QHeaderView* header, const QString& key);

#pragma once
#include <QString>

// The size of a download as the operator reads it: "(512.00KB)" below 1 MiB, "(3.00MB)" from 1 MiB on,
// "(未知)" when the server did not say (a negative size).
QString SizeText(qint64 bytes);

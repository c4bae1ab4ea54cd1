#include "updater/SizeText.h"

QString SizeText(qint64 bytes) {
    if (bytes < 0) return QStringLiteral("（未知）");
    const bool megabytes = bytes >= 1048576;
    const double value = megabytes ? double(bytes) / 1048576.0 : double(bytes) / 1024.0;
    return QStringLiteral("(") + QString::asprintf("%8.2f", value).trimmed() +
           (megabytes ? QStringLiteral("MB)") : QStringLiteral("KB)"));
}

/*
 * Qt tries the families in list order, so the order matters here.
 */
#include "common/ProgramFont.h"

#include <QStringList>

QFont programFont() {
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("HanaMinB")});
    return font;
}

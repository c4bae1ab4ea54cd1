/*
 * Puts the engine's English errors into the operator's Chinese by looking for known fragments, and
 * keeps the original in brackets behind. atLine() sets the file's line number in front.
 */
#include "datastore/EngineText.h"

namespace EngineText {

QString chinese(const QString& text) {
    struct Known {
        const char* engine;
        const char* said;
    };
    static const Known known[] = {
        {"values for", "列数不对"},
        {"database or disk is full", "磁盘空间不足，数据库无法写入"},
        {"attempt to write a readonly database", "数据库文件是只读的，无法写入"},
        {"disk I/O error", "数据库文件读写出错（文件可能已被删除、移走或所在磁盘出错）"},
        {"database disk image is malformed", "数据库文件已损坏"},
        {"file is encrypted or is not a database", "数据库文件已损坏，或不是本程序的数据库"},
        {"file is not a database", "数据库文件已损坏，或不是本程序的数据库"},
        {"no such table", "数据库文件缺少本程序的数据表"},
        {"database is locked", "数据库正被其他程序使用"},
        {"UNIQUE constraint failed", "与已有的数据重复"},
        {"NOT NULL constraint failed", "缺少必须填写的值"},
        {"datatype mismatch", "数据类型不对"},
        {"string or blob too big", "内容太长"},
        {"out of memory", "内存不足"},
    };
    // The first fragment found wins, matched with case: "no such table: _Keyed" gives its Chinese
    // phrase, then (no such table: _Keyed).
    for (const Known& k : known)
        if (text.contains(QLatin1String(k.engine)))
            return QString::fromUtf8(k.said) + QStringLiteral("(") + text + QStringLiteral(")");
    return text;
}

QString atLine(int fileLine, const QString& engineText) {
    // The number is filled in first, so a %1 in the engine's text stays as it is.
    return QStringLiteral("第 %1 行：").arg(fileLine) + chinese(engineText);
}

} // namespace EngineText

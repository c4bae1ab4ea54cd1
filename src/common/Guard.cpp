/*
 * Runs body and turns a throw into false plus a message box; what is not a std::exception has no
 * text to show, so a fixed one stands in.
 */
#include "common/Guard.h"

#include "common/Prompt.h"

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

bool guarded(QWidget* owner, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        Prompt::message(owner, QStringLiteral("错误"), errorText(e), Prompt::Icon::Critical);
    } catch (...) {
        Prompt::message(owner, QStringLiteral("错误"), QStringLiteral("未知错误"), Prompt::Icon::Critical);
    }
    return false;
}

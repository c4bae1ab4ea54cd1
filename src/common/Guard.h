#pragma once
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

// Qt forbids exceptions through its event loop: every handler that reaches the data layer runs inside guarded(),
// which shows the error text in a message box (the program's default error display) and lets the program go on.
// Returns false when the body threw.
bool guarded(QWidget* owner, const std::function<void()>& body);

// The text of an exception as the operator sees it.
QString errorText(const std::exception& e);

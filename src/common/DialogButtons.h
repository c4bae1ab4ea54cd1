#pragma once
#include "common/DialogKeys.h"

#include <QHBoxLayout>
#include <QPushButton>

// The "确认" / "取消" pair of the program's edit dialogs, right-aligned ("_OK", "_Cancle"). Neither is a default
// button: Enter in a field moves on and must never save a half-filled entry behind the operator's back. Enter on the
// focused button itself presses it.
inline QHBoxLayout* makeDialogButtons(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(QStringLiteral("确认"), dialog);
    ok->setObjectName(QStringLiteral("_OK"));
    cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("_Cancle"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        row->addWidget(b);
    }
    enterPressesFocusedButton(dialog);
    return row;
}

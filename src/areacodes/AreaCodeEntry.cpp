#include "areacodes/AreaCodeEntry.h"

#include "common/DebugMemo.h"
#include "common/Icons.h"

#include <QHBoxLayout>

AreaCodeEntry::AreaCodeEntry(std::function<void(const QString&)> setDialCaption, DebugMemo* debug, QWidget* parent)
    : QWidget(parent), m_setDialCaption(std::move(setDialCaption)), m_debug(debug) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    CodeID = new QLineEdit(this);
    CodeID->setObjectName(QStringLiteral("_CodeID"));
    CodeID->setFixedWidth(70);
    CodeIDButton = CodeID->addAction(Icons::tool(QStringLiteral("…"), QColor(110, 110, 120)),
                                     QLineEdit::TrailingPosition);
    CodeIDButton->setObjectName(QStringLiteral("_CodeIDButton"));
    Tagname = new QLineEdit(this);
    Tagname->setObjectName(QStringLiteral("_Tagname"));
    Tagname->setFixedWidth(82);
    Tagname->setReadOnly(true);
    QPalette pal = Tagname->palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 225));
    Tagname->setPalette(pal);
    row->addWidget(CodeID);
    row->addWidget(Tagname);
}

#include "shell/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool loadQtChineseTranslations() {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Dates and numbers in Qt's dialogs (the file dialog's columns) follow the same language.
    QLocale::setDefault(chinese);
    // "qt" is the catalogue that pulls in qtbase and qtmultimedia.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

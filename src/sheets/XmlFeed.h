#pragma once
#include "sheets/SheetTexts.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

class ZipPart;

// One XML member of a zip file, read token by token and fed to the XML reader a block at a time, so that no tag or
// run of text costs more than Sheets::Limits::MaxMarkupBytes however the member is written. Declarations of
// entities and references to any but the five predefined ones are refused: the spreadsheet programs write neither.
class XmlFeed {
public:
    XmlFeed(ZipPart& zip, SheetTexts::Kind kind);
    // Starts reading the member; false and error() when it cannot be read.
    bool start(const QString& part);
    // Reads the next token into xml(); false at the end of the member, or on a failure that error() names.
    bool next();
    QXmlStreamReader& xml() { return m_xml; }
    // Elements open around the current token.
    int depth() const { return m_depth; }
    QString error() const { return m_error; }
    bool fail(const QString& text);
    double progress() const;

private:
    bool feed();

    ZipPart& m_zip;
    SheetTexts::Kind m_kind;
    QString m_part;
    QXmlStreamReader m_xml;
    QByteArray m_block;
    qint64 m_run = 0; // bytes since the last '<' or '>'
    bool m_end = false;
    int m_depth = 0;
    bool m_closing = false; // the last token was an end element: the depth drops before the next one
    QString m_error;
};

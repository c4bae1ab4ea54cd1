/*
 * Turns a zip member into XML tokens, drawing inflated blocks from ZipPart only when the XML
 * reader runs out of input. start() resets all state, so one feed can read several members in
 * turn; next() then loops between the reader and feed(). The first error sticks and makes every
 * later next() answer false until start() is called again, so a caller tells a normal end from a
 * failure by whether error() is empty.
 */
#include "sheets/XmlFeed.h"

#include "sheets/SheetLimits.h"
#include "sheets/ZipPart.h"

#include <QByteArrayView>

#include <algorithm>

namespace {
constexpr qint64 BlockBytes = 64 * 1024;
} // namespace

XmlFeed::XmlFeed(ZipPart& zip, SheetTexts::Kind kind) : m_zip(zip), m_kind(kind) {}

bool XmlFeed::start(const QString& part) {
    m_part = part;
    m_xml.clear();
    m_run = 0;
    m_end = false;
    m_depth = 0;
    m_closing = false;
    m_error.clear();
    if (m_zip.start(part)) return true;
    switch (m_zip.trouble()) {
    case ZipPart::Trouble::Missing:
        return fail(SheetTexts::missingPart(m_kind, part));
    case ZipPart::Trouble::TooBig:
        return fail(SheetTexts::partTooBig(m_kind, part));
    default:
        return fail(SheetTexts::damaged(m_kind));
    }
}

bool XmlFeed::fail(const QString& text) {
    // The first reason stays; a failure that follows from it cannot replace it.
    if (m_error.isEmpty()) m_error = text;
    return false;
}

double XmlFeed::progress() const {
    return m_zip.progress();
}

bool XmlFeed::feed() {
    // Back to full size, since the block before was cut to the bytes it really held.
    m_block.resize(BlockBytes);
    const qint64 n = m_zip.read(m_block.data(), BlockBytes);
    if (n < 0) {
        switch (m_zip.trouble()) {
        case ZipPart::Trouble::Crc:
            return fail(SheetTexts::badCrc(m_kind, m_part));
        case ZipPart::Trouble::TooBig:
            return fail(SheetTexts::partTooBig(m_kind, m_part));
        default:
            return fail(SheetTexts::damaged(m_kind));
        }
    }
    // No data is added here; if the reader still wants more, next() sees m_end and reports damage.
    if (n == 0) {
        m_end = true;
        return true;
    }
    m_block.resize(n);
    // A block is far shorter than the longest run allowed: only a run that goes on from the blocks before can pass it,
    // so only the block's first and last '<' or '>' are looked for.
    static_assert(BlockBytes < Sheets::Limits::MaxMarkupBytes);
    const QByteArrayView block(m_block);
    const qsizetype open = block.indexOf('<'), close = block.indexOf('>');
    if (open < 0 && close < 0) {
        m_run += n;
    } else {
        // With m_run at 1000, a first mark at 200 and the last at 65000 in a block of 65536, the
        // run checked is 1200 and the run carried on is 65535 - 65000 = 535. A run already too
        // long is left as it is for the check below, which comes before the reader gets the block.
        m_run += open < 0 ? close : close < 0 ? open : std::min(open, close);
        if (m_run <= Sheets::Limits::MaxMarkupBytes)
            m_run = n - 1 - std::max(block.lastIndexOf('<'), block.lastIndexOf('>'));
    }
    if (m_run > Sheets::Limits::MaxMarkupBytes) return fail(SheetTexts::markupTooLong(m_kind));
    m_xml.addData(m_block);
    return true;
}

bool XmlFeed::next() {
    if (!m_error.isEmpty()) return false;
    // The closing element still counts at its own end token: the tokens of <a><b/></a> show depths
    // 1, 2, 2, 1.
    if (m_closing) {
        --m_depth;
        m_closing = false;
    }
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // A premature end only means that the reader needs more data, and it resumes after
            // addData(); once the member has ended it is a real error.
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_end)
                return fail(SheetTexts::damaged(m_kind));
            if (!feed()) return false;
            continue;
        }
        switch (token) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return fail(SheetTexts::entities(m_kind));
        case QXmlStreamReader::StartElement:
            if (++m_depth > Sheets::Limits::MaxDepth) return fail(SheetTexts::tooDeep(m_kind));
            break;
        case QXmlStreamReader::EndElement:
            m_closing = true;
            break;
        case QXmlStreamReader::EndDocument:
            // The member must also end here: its size and CRC are checked when its end is read.
            while (!m_end) {
                if (!feed()) return false;
            }
            return false;
        default:
            break;
        }
        return true;
    }
}

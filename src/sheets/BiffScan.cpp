/*
 * Reads a workbook stream as a run of length-prefixed records and gathers the sheet flags and
 * saved formula results. scan() empties the caller's list, lets a Scanner fill it, then sorts the
 * results of each sheet. Scanner::run() first goes through the globals, noting where each sheet
 * begins, then makes one pass over the rest and matches each part's offset to a sheet. A text
 * result takes two steps: formula() parks the cell in m_waiting, and run() completes it when the
 * string record arrives.
 */
#include "sheets/BiffScan.h"

#include "sheets/LittleEndian.h"
#include "sheets/SheetLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Sheets::BiffScan {
namespace {

enum : uint16_t {
    Formula = 0x0006,
    EndOfFile = 0x000A,
    FilePass = 0x002F,
    Continue = 0x003C,
    BoundSheet = 0x0085,
    StringResult = 0x0207,
    Array = 0x0221,
    Table = 0x0236,
    SharedFormula = 0x04BC,
    BeginOfFile = 0x0809,
};
constexpr uint16_t Biff8 = 0x0600;
constexpr uint16_t Biff5 = 0x0500;

using namespace LittleEndian;

// Writes c without checking it, so the caller must keep out surrogates and values above 0x10FFFF,
// as utf8() does. For example 0x4E2D takes the three-byte branch and becomes E4 B8 AD.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string utf8(const std::u16string& units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        // A high unit followed by a low one makes one character: D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // half a pair
        }
        appendUtf8(out, c);
    }
    return out;
}

// Holds references only, so the stream and the list must outlive it. The list must start empty,
// because run() takes a non-empty one as proof that sheets were found.
class Scanner {
public:
    Scanner(const std::vector<unsigned char>& s, std::vector<Sheet>* sheets) : m_s(s), m_sheets(sheets) {}
    bool run();

private:
    struct Record {
        uint16_t id = 0;
        uint64_t at = 0; // of its header
        uint64_t size = 0;
        // Points into the stream itself and is valid only while that is unchanged.
        const unsigned char* data = nullptr;
    };
    // The record at `at`; false when its header or its data would run past the stream.
    bool record(uint64_t at, Record* r) const {
        if (at + 4 > m_s.size()) return false;
        r->id = u16(m_s.data() + at);
        r->size = u16(m_s.data() + at + 2);
        if (at + 4 + r->size > m_s.size()) return false;
        r->at = at;
        r->data = m_s.data() + at + 4;
        return true;
    }
    bool text(const Record& string, std::string* out);
    void formula(const Record& r);
    // A text that would pass the limit is dropped alone; later numbers and shorter texts can still
    // be added.
    void add(FormulaResult result) {
        if (m_sheet < 0) return;
        std::vector<FormulaResult>& list = (*m_sheets)[size_t(m_sheet)].formulas;
        if (qint64(list.size()) >= Limits::MaxXlsCells) return;
        if (qint64(m_textBytes + result.text.size()) > Limits::MaxXlsFormulaTextBytes) return;
        m_textBytes += result.text.size();
        list.push_back(std::move(result));
    }

    const std::vector<unsigned char>& m_s;
    std::vector<Sheet>* m_sheets;
    uint16_t m_version = 0;
    int64_t m_sheet = -1;   // the sheet whose records are being read
    bool m_pending = false; // a formula of that sheet waits for its text in the next string record
    FormulaResult m_waiting;
    // Never reset between sheets, since the text limit covers the whole workbook.
    uint64_t m_textBytes = 0;
};

// A string record's text, its characters carried on in continue records as needed (each of those begins with the
// width of the characters it holds).
bool Scanner::text(const Record& string, std::string* out) {
    if (string.size < 2) return false;
    const uint64_t count = u16(string.data);
    if (m_version == Biff5) {
        if (string.size < 2 + count) return false;
        for (uint64_t i = 0; i < count; ++i) {
            const unsigned char c = string.data[2 + i];
            // Characters already appended stay in out; run() clears m_waiting after each string
            // record, so a partial text is never kept.
            if (c >= 0x80) return false;
            *out += char(c);
        }
        return true;
    }
    if (string.size < 3) return false;
    std::u16string units;
    bool wide = string.data[2] & 1;
    const unsigned char* p = string.data + 3;
    uint64_t left = string.size - 3;
    uint64_t next = string.at + 4 + string.size;
    while (units.size() < count) {
        const uint64_t width = wide ? 2 : 1;
        // Rounds down to whole characters: with 7 bytes left and two-byte characters, 3 are taken
        // and the odd byte is ignored.
        const uint64_t n = std::min<uint64_t>(count - units.size(), left / width);
        for (uint64_t i = 0; i < n; ++i)
            units.push_back(wide ? char16_t(u16(p + 2 * i)) : char16_t(p[i]));
        if (units.size() == count) break;
        Record more;
        // The continue records are looked up from here without moving run()'s position, so run()
        // meets them again and passes over them.
        if (!record(next, &more) || more.id != Continue || more.size < 1) return false;
        wide = more.data[0] & 1;
        p = more.data + 1;
        left = more.size - 1;
        next = more.at + 4 + more.size;
    }
    *out = utf8(units);
    return true;
}

void Scanner::formula(const Record& r) {
    // Row, column and two skipped bytes take 6 bytes, and the saved value takes 8 more.
    if (r.size < 14) return;
    FormulaResult result;
    result.row = u16(r.data);
    result.column = u16(r.data + 2);
    const unsigned char* v = r.data + 6;
    // These are the top bytes of a little-endian double. Both being FF would make it a NaN, so no
    // finite number is mistaken for one of these special results.
    if (v[6] == 0xFF && v[7] == 0xFF) {
        switch (v[0]) {
        case 0: // text, in the string record that follows
            m_pending = true;
            m_waiting = std::move(result);
            return;
        case 1:
            result.isText = true;
            result.text = v[2] ? "TRUE" : "FALSE";
            add(std::move(result));
            return;
        default: // an error, or empty text
            return;
        }
    }
    // Copied because v need not be aligned for a double.
    std::memcpy(&result.number, v, sizeof result.number);
    if (std::isfinite(result.number)) add(std::move(result));
}

bool Scanner::run() {
    Record r;
    if (!record(0, &r) || r.id != BeginOfFile || r.size < 4) return false;
    m_version = u16(r.data);
    if ((m_version != Biff8 && m_version != Biff5) || u16(r.data + 2) != 0x0005) return false;
    // The workbook's globals: the sheets and where each begins in the stream.
    std::vector<std::pair<uint32_t, size_t>> starts;
    uint64_t at = 4 + r.size;
    for (;;) {
        // Globals cut off before their end record still count as success if a sheet was found,
        // though no formula results are read.
        if (!record(at, &r)) return !m_sheets->empty();
        at += 4 + r.size;
        if (r.id == EndOfFile) break;
        if (r.id == FilePass) return false;
        // A sheet beyond the limit gets no entry in starts, so its records are skipped later.
        if (r.id == BoundSheet && r.size >= 6 && qint64(m_sheets->size()) < Limits::MaxSheets) {
            Sheet sheet;
            sheet.hidden = (r.data[4] & 3) != 0;
            sheet.worksheet = r.data[5] == 0;
            // The index is kept beside the offset because sorting starts must not disturb the
            // workbook's sheet order.
            starts.emplace_back(u32(r.data), m_sheets->size());
            m_sheets->push_back(std::move(sheet));
        }
    }
    std::sort(starts.begin(), starts.end());
    // Then each sheet's records, read in one pass over the rest; charts inside a sheet nest a part of their own.
    int depth = 0;
    while (record(at, &r)) {
        at += 4 + r.size;
        if (depth == 0) {
            if (r.id != BeginOfFile) continue;
            depth = 1;
            // Zero is the lowest index, so of two sheets claiming one offset the first is found.
            // With starts at 500 and 900, a part beginning at 900 belongs to the second sheet; one
            // at 700 matches none and is skipped up to its end.
            const auto it = std::lower_bound(starts.begin(), starts.end(), std::make_pair(uint32_t(r.at), size_t(0)));
            const bool known = r.at <= 0xFFFFFFFFu && it != starts.end() && it->first == r.at;
            m_sheet = known ? int64_t(it->second) : -1;
            m_pending = false;
            continue;
        }
        if (r.id == BeginOfFile) {
            // What was collected up to here is kept.
            if (++depth > 8) return true; // not a workbook written by any program
            continue;
        }
        if (r.id == EndOfFile) {
            if (--depth == 0) m_sheet = -1;
            m_pending = false;
            continue;
        }
        if (depth != 1 || m_sheet < 0) continue;
        if (r.id == StringResult) {
            if (m_pending && text(r, &m_waiting.text) && !m_waiting.text.empty()) {
                m_waiting.isText = true;
                add(std::move(m_waiting));
            }
            // Needed after a move and after a failed text alike, so that nothing is carried into
            // the next cell.
            m_waiting = FormulaResult{};
            m_pending = false;
        } else if (r.id == Formula) {
            m_pending = false;
            formula(r);
        } else if (r.id != SharedFormula && r.id != Array && r.id != Table && r.id != Continue) {
            // Only the records excluded above may stand between a formula and its string. Any
            // other ends the wait, or a later string could be given to the wrong cell.
            m_pending = false;
        }
    }
    return true;
}

} // namespace

bool scan(const std::vector<unsigned char>& stream, std::vector<Sheet>* sheets) {
    sheets->clear();
    Scanner scanner(stream, sheets);
    const bool ok = scanner.run();
    // Runs even when the scan failed. The sort is stable, so two results for the same cell stay in
    // stream order.
    for (Sheet& s : *sheets)
        std::stable_sort(s.formulas.begin(), s.formulas.end(), [](const FormulaResult& a, const FormulaResult& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
    return ok;
}

} // namespace Sheets::BiffScan

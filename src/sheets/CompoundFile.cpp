/*
 * Extracts the workbook stream from a sector-based container held in memory. Reader::open() checks
 * the header and loads the allocation table into m_fat; find() reads the directory through that
 * table, walks the entries under the root and picks a stream. The stream's size then decides
 * whether chain() gathers it from full sectors or miniChain() from 64-byte pieces. open() must
 * succeed before find(), because the sector size, sector count and table it sets are what the
 * other methods rely on.
 */
#include "sheets/CompoundFile.h"

#include "sheets/LittleEndian.h"
#include "sheets/SheetLimits.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

namespace Sheets::CompoundFile {
namespace {

constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t NoEntry = 0xFFFFFFFF;
constexpr uint64_t EntryBytes = 128;
constexpr uint64_t MiniSectorBytes = 64;

using namespace LittleEndian;

class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& file) : m_file(file) {}
    bool open();
    bool find(std::vector<unsigned char>* stream);

private:
    // Copies sector `index` (zeros past the end of a file whose last sector is cut short).
    void sector(uint32_t index, unsigned char* to) const {
        // The header fills the place of one sector, so sector 0 begins at byte 512 or 4096. The
        // sum is done in 64 bits because a large index times the sector size would overflow 32.
        const uint64_t at = (uint64_t(index) + 1) * m_sectorBytes;
        // In a 1000-byte file with 512-byte sectors, sector 0 has 488 bytes and is filled up with
        // 24 zeros.
        const uint64_t have = at < m_file.size() ? std::min<uint64_t>(m_sectorBytes, m_file.size() - at) : 0;
        if (have) std::memcpy(to, m_file.data() + at, size_t(have));
        if (have < m_sectorBytes) std::memset(to + have, 0, size_t(m_sectorBytes - have));
    }
    // The bytes of the chain from `first` through `table`, at most `most` of them; false on a loop, an index out of
    // range, or a chain shorter than `most` when `exact`.
    bool chain(uint32_t first, const std::vector<uint32_t>& table, uint64_t most, bool exact,
               std::vector<unsigned char>* out) const;
    bool miniChain(uint32_t first, uint64_t size, std::vector<unsigned char>* out) const;
    bool readTable(uint32_t first, std::vector<uint32_t>* table) const;

    const std::vector<unsigned char>& m_file;
    uint64_t m_sectorBytes = 512;
    uint64_t m_sectors = 0; // sectors the file holds after its header
    int m_major = 3;
    uint32_t m_firstDirectory = 0;
    uint32_t m_firstMiniTable = 0;
    // Streams shorter than this lie in the 64-byte pieces, the others in full sectors.
    uint32_t m_miniCutoff = 4096;
    // Entry i holds the number of the sector that follows sector i in its chain.
    std::vector<uint32_t> m_fat;
};

bool Reader::open() {
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // 512 bytes cover each header field read below: the 109 places start at 0x4C and end exactly
    // at byte 512.
    if (m_file.size() < 512 || std::memcmp(m_file.data(), signature, 8) != 0) return false;
    const unsigned char* h = m_file.data();
    m_major = u16(h + 0x1A);
    const uint16_t shift = u16(h + 0x1E);
    // The last test wants 64-byte pieces (2 to the power 6), which MiniSectorBytes takes for
    // granted.
    if (u16(h + 0x1C) != 0xFFFE || (shift != 9 && shift != 12) || u16(h + 0x20) != 6) return false;
    m_sectorBytes = uint64_t(1) << shift;
    if (m_file.size() <= m_sectorBytes) return false;
    // Rounds up so that a last sector cut short is counted; sector() supplies its missing bytes.
    m_sectors = (uint64_t(m_file.size()) - m_sectorBytes + m_sectorBytes - 1) / m_sectorBytes;
    const uint64_t fatSectors = u32(h + 0x2C);
    m_firstDirectory = u32(h + 0x30);
    m_miniCutoff = u32(h + 0x38);
    m_firstMiniTable = u32(h + 0x3C);
    uint32_t difat = u32(h + 0x44);
    // Comes before the reserve and resize below, so a false count in the header cannot ask for far
    // more memory than the file's size warrants.
    if (fatSectors == 0 || fatSectors > m_sectors) return false;

    // Where the allocation table lies: the first 109 places in the header, the rest in a chain of their own.
    std::vector<uint32_t> places;
    places.reserve(size_t(fatSectors));
    for (uint64_t i = 0; i < 109 && places.size() < fatSectors; ++i)
        places.push_back(u32(h + 0x4C + 4 * i));
    const uint64_t perSector = m_sectorBytes / 4;
    std::vector<unsigned char> buf(static_cast<size_t>(m_sectorBytes));
    std::vector<bool> seen(static_cast<size_t>(m_sectors), false);
    while (places.size() < fatSectors) {
        if (difat >= m_sectors || seen[difat]) return false;
        seen[difat] = true;
        sector(difat, buf.data());
        // The last number in the sector is the link to the next one, so a 512-byte sector gives
        // 127 places.
        for (uint64_t i = 0; i + 1 < perSector && places.size() < fatSectors; ++i)
            places.push_back(u32(buf.data() + 4 * i));
        difat = u32(buf.data() + 4 * (perSector - 1));
    }
    // Sized by whole table sectors, so it can be longer or shorter than m_sectors; chain()
    // therefore checks an index against both.
    m_fat.resize(size_t(fatSectors * perSector));
    for (size_t k = 0; k < places.size(); ++k) {
        if (places[k] >= m_sectors) return false;
        sector(places[k], buf.data());
        for (uint64_t i = 0; i < perSector; ++i)
            m_fat[size_t(k * perSector + i)] = u32(buf.data() + 4 * i);
    }
    return true;
}

bool Reader::chain(uint32_t first, const std::vector<uint32_t>& table, uint64_t most, bool exact,
                   std::vector<unsigned char>* out) const {
    out->clear();
    std::vector<bool> seen(static_cast<size_t>(m_sectors), false);
    std::vector<unsigned char> buf(static_cast<size_t>(m_sectorBytes));
    uint32_t at = first;
    // Reading stops once `most` bytes are gathered, even if the chain goes on. With `most` at 0,
    // `first` is not looked at.
    while (at != EndOfChain && out->size() < most) {
        // Also refuses special marks other than EndOfChain, as they lie above the sector count.
        if (at >= m_sectors || at >= table.size() || seen[at]) return false;
        seen[at] = true;
        sector(at, buf.data());
        // For 1000 bytes in 512-byte sectors this takes 512, then 488.
        const uint64_t take = std::min<uint64_t>(m_sectorBytes, most - out->size());
        out->insert(out->end(), buf.begin(), buf.begin() + ptrdiff_t(take));
        at = table[at];
    }
    return !exact || out->size() == most;
}

bool Reader::readTable(uint32_t first, std::vector<uint32_t>* table) const {
    std::vector<unsigned char> bytes;
    // The table's length is not known beforehand, so the limit is all the file's sectors and a
    // shorter chain is accepted. If `first` is EndOfChain, the table is empty and the result is
    // still true.
    if (!chain(first, m_fat, m_sectors * m_sectorBytes, false, &bytes)) return false;
    table->resize(bytes.size() / 4);
    for (size_t i = 0; i < table->size(); ++i)
        (*table)[i] = u32(bytes.data() + 4 * i);
    return true;
}

bool Reader::miniChain(uint32_t first, uint64_t size, std::vector<unsigned char>* out) const {
    // The small streams live in 64-byte pieces of the root entry's stream, chained through a table of their own.
    std::vector<unsigned char> dir;
    // Only the first directory entry, the root, is needed: it gives the start and size of the
    // stream that holds the pieces.
    if (!chain(m_firstDirectory, m_fat, EntryBytes, true, &dir)) return false;
    const uint64_t rootSize = m_major == 3 ? u32(dir.data() + 0x78) : u64(dir.data() + 0x78);
    if (rootSize > m_sectors * m_sectorBytes) return false;
    std::vector<unsigned char> mini;
    if (!chain(u32(dir.data() + 0x74), m_fat, rootSize, true, &mini)) return false;
    std::vector<uint32_t> table;
    if (!readTable(m_firstMiniTable, &table)) return false;
    // Rounds down, so an incomplete piece at the end cannot be used and the copy below stays
    // inside mini.
    const uint64_t pieces = mini.size() / MiniSectorBytes;
    std::vector<bool> seen(size_t(pieces), false);
    out->clear();
    uint32_t at = first;
    // Runs until the size is reached, not until an end mark; a chain that ends early fails the
    // range check. A size of 0 gives an empty stream.
    while (out->size() < size) {
        if (at >= pieces || at >= table.size() || seen[at]) return false;
        seen[at] = true;
        const uint64_t take = std::min<uint64_t>(MiniSectorBytes, size - out->size());
        const auto from = mini.begin() + ptrdiff_t(uint64_t(at) * MiniSectorBytes);
        out->insert(out->end(), from, from + ptrdiff_t(take));
        at = table[at];
    }
    return true;
}

bool named(const unsigned char* entry, const char* name) {
    const uint16_t bytes = u16(entry + 0x40);
    const size_t n = std::strlen(name);
    // The stored length counts two bytes a character and includes the closing zero: "Book" must
    // have 2 * (4 + 1) = 10.
    if (bytes != 2 * (n + 1)) return false;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t c = u16(entry + 2 * i);
        if (c > 0x7F || std::tolower(int(c)) != std::tolower(int(name[i]))) return false;
    }
    return true;
}

bool Reader::find(std::vector<unsigned char>* stream) {
    std::vector<unsigned char> dir;
    if (!chain(m_firstDirectory, m_fat, m_sectors * m_sectorBytes, false, &dir)) return false;
    const uint64_t entries = dir.size() / EntryBytes;
    // The count is tested first because dir may be empty. The first entry has to be of the root's
    // type.
    if (entries == 0 || dir[0x42] != 5) return false;
    // The root's own streams: its child and that child's siblings, a tree walked with each entry visited once.
    std::vector<bool> seen(size_t(entries), false);
    std::vector<uint32_t> todo{u32(dir.data() + 0x4C)};
    int64_t workbook = -1, book = -1;
    while (!todo.empty()) {
        const uint32_t at = todo.back();
        todo.pop_back();
        if (at == NoEntry) continue;
        // A repeated entry means a broken tree, and the whole file is refused.
        if (at >= entries || seen[at]) return false;
        seen[at] = true;
        const unsigned char* e = dir.data() + uint64_t(at) * EntryBytes;
        if (e[0x42] == 2 && named(e, "Workbook")) workbook = at;
        if (e[0x42] == 2 && named(e, "Book")) book = at;
        // Only the two sibling links are followed, never an entry's own child, so a "Workbook"
        // inside a nested storage is not found.
        todo.push_back(u32(e + 0x44));
        todo.push_back(u32(e + 0x48));
    }
    // "Workbook" wins when both names are present, whatever the order of the walk.
    const int64_t chosen = workbook >= 0 ? workbook : book;
    if (chosen < 0) return false;
    const unsigned char* e = dir.data() + uint64_t(chosen) * EntryBytes;
    const uint64_t size = m_major == 3 ? u32(e + 0x78) : u64(e + 0x78);
    // Checked before any of the stream is read, so the size field cannot make the output outgrow
    // the limit or the file.
    if (size > uint64_t(Limits::MaxXlsBytes) || size > m_sectors * m_sectorBytes) return false;
    if (size < m_miniCutoff) return miniChain(u32(e + 0x74), size, stream);
    return chain(u32(e + 0x74), m_fat, size, true, stream);
}

} // namespace

// On failure the stream may be left untouched or partly filled, so its content counts only when
// the result is true.
bool workbookStream(const std::vector<unsigned char>& file, std::vector<unsigned char>* stream) {
    Reader reader(file);
    return reader.open() && reader.find(stream);
}

} // namespace Sheets::CompoundFile

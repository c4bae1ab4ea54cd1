/*
 * Reads members of one zip archive by name, with the archive held open for the object's life.
 * start() and read() form the checked path, where the declared size limits what is read and
 * m_trouble keeps the reason for a failure; open() gives a plain device without those checks. Both
 * paths first close whatever member was open.
 */
#include "sheets/ZipPart.h"

#include "sheets/SheetLimits.h"

#include <QFile>
#include <QIODevice>

#include <zip.h>

#include <algorithm>

namespace {

// A member being inflated, as a sequential device for QXmlStreamReader.
class MemberDevice : public QIODevice {
public:
    // Takes over the handle, which the destructor closes, and is open for reading at once.
    explicit MemberDevice(zip_file_t* file) : m_file(file) { QIODevice::open(QIODevice::ReadOnly); }
    ~MemberDevice() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(max));
        // A damaged member reads as an error, which the XML reader then reports as a premature end.
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
};

} // namespace

void ZipPart::CloseArchive::operator()(zip* archive) const {
    // Discarding closes the archive without writing anything back to it.
    zip_discard(archive);
}

// A failed open leaves m_zip null, which archiveOpen() tells and which makes start() and open()
// fail.
ZipPart::ZipPart(const QString& zipPath) {
    int error = 0;
    // The central directory is checked against the members' own headers.
    m_zip.reset(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
}

ZipPart::~ZipPart() {
    // Both member handles are closed while the archive they read from is still open; m_member is a
    // raw pointer and needs this by hand.
    closeMember();
    m_device.reset();
}

void ZipPart::closeMember() {
    if (m_member) zip_fclose(m_member);
    m_member = nullptr;
}

bool ZipPart::archiveOpen() const {
    return m_zip != nullptr;
}

bool ZipPart::has(const QString& name) const {
    return m_zip && zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

bool ZipPart::start(const QString& name) {
    closeMember();
    m_device.reset();
    m_read = 0;
    m_size = 0;
    // The answer for every early return below that sets no reason of its own.
    m_trouble = Trouble::Damaged;
    if (!m_zip) return false;
    const zip_int64_t index = zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        m_trouble = Trouble::Missing;
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    // Refused by the declared size, before anything is inflated.
    if (st.size > zip_uint64_t(Sheets::Limits::MaxPartBytes)) {
        m_trouble = Trouble::TooBig;
        return false;
    }
    m_member = zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0);
    if (!m_member) return false;
    m_size = qint64(st.size);
    m_trouble = Trouble::None;
    return true;
}

qint64 ZipPart::read(char* data, qint64 max) {
    // After a failure each further read also answers -1, until start() succeeds again.
    if (!m_member || m_trouble != Trouble::None) return -1;
    // One byte more than the member may hold is asked for, so that a member longer than its header says is caught.
    const qint64 room = m_size - m_read + 1;
    // With 100 bytes declared and 100 read, room is 1: a count of 0 is the proper end, while one
    // more byte makes 101 and is damage. An end after 80 is damage too. max must be above 0,
    // because a count of 0 before the declared end is taken as a short member.
    const zip_int64_t n = zip_fread(m_member, data, zip_uint64_t(std::min(max, room)));
    if (n < 0) {
        m_trouble = zip_error_code_zip(zip_file_get_error(m_member)) == ZIP_ER_CRC ? Trouble::Crc : Trouble::Damaged;
        return -1;
    }
    m_read += n;
    if (m_read > m_size || (n == 0 && m_read != m_size)) {
        m_trouble = Trouble::Damaged;
        return -1;
    }
    return n;
}

double ZipPart::progress() const {
    // An empty member gives 0 and avoids a division by zero.
    return m_size > 0 ? std::min(1.0, double(m_read) / double(m_size)) : 0.0;
}

// The device belongs to this object and is destroyed by the next start() or open(), so the caller
// must neither delete it nor keep it past that.
QIODevice* ZipPart::open(const QString& name) {
    closeMember();
    m_device.reset();
    if (!m_zip) return nullptr;
    zip_file_t* file = zip_fopen(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (!file) return nullptr;
    m_device = std::make_unique<MemberDevice>(file);
    return m_device.get();
}

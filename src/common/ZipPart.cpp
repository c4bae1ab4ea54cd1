/*
 * Reads one member of a zip archive as a Qt stream. The constructor opens the archive read-only
 * and keeps no error, so a failed open shows only as a null m_zip, which the other methods test
 * first. open() wraps the libzip member in a MemberDevice that this object owns, so a reader pulls
 * inflated bytes straight through readData().
 */
#include "common/ZipPart.h"

#include <QFile>
#include <QIODevice>

#include <zip.h>

namespace {

// A member being inflated, as a sequential device for QXmlStreamReader.
class MemberDevice : public QIODevice {
public:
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
    zip_discard(archive);
}

ZipPart::ZipPart(const QString& zipPath) {
    int error = 0;
    m_zip.reset(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error));
}

ZipPart::~ZipPart() {
    // The member reads through the archive, so it closes first.
    m_file.reset();
}

bool ZipPart::archiveOpen() const {
    return m_zip != nullptr;
}

bool ZipPart::has(const QString& name) const {
    return m_zip && zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

QIODevice* ZipPart::open(const QString& name) {
    // This deletes the device handed out earlier, even when the new name is then not found;
    // callers must not keep that pointer.
    m_file.reset();
    if (!m_zip) return nullptr;
    zip_file_t* file = zip_fopen(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (!file) return nullptr;
    m_file = std::make_unique<MemberDevice>(file);
    return m_file.get();
}

#include "common/ZipPart.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

ZipPart::ZipPart(const QString& zipPath) : m_zip(std::make_unique<QuaZip>(zipPath)) {
    if (!m_zip->open(QuaZip::mdUnzip))
        m_zip.reset();
}

ZipPart::~ZipPart() {
    m_file.reset();
    if (m_zip)
        m_zip->close();
}

bool ZipPart::archiveOpen() const { return m_zip != nullptr; }

bool ZipPart::has(const QString& name) const {
    return m_zip && m_zip->setCurrentFile(name, QuaZip::csInsensitive);
}

QIODevice* ZipPart::open(const QString& name) {
    m_file.reset();
    if (!m_zip || !m_zip->setCurrentFile(name, QuaZip::csInsensitive))
        return nullptr;
    auto file = std::make_unique<QuaZipFile>(m_zip.get());
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    m_file = std::move(file);
    return m_file.get();
}

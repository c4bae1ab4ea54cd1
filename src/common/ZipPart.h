#pragma once
#include <QString>

#include <memory>

class QIODevice;
class QuaZip;

// One member of an opened zip file, read as a stream; the archive and the member close with it.
class ZipPart {
public:
    explicit ZipPart(const QString& zipPath);
    ~ZipPart();
    ZipPart(const ZipPart&) = delete;
    ZipPart& operator=(const ZipPart&) = delete;

    bool archiveOpen() const;
    bool has(const QString& name) const;
    // Opens the member for reading; null when it is missing, encrypted or unreadable.
    QIODevice* open(const QString& name);

private:
    std::unique_ptr<QuaZip> m_zip;
    std::unique_ptr<QIODevice> m_file;
};

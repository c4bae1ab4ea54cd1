#pragma once
#include <QString>

#include <memory>

class QIODevice;
struct zip;

// One member of an opened zip file, read as a stream; the archive and the member close with it.
// libzip, not a minizip-based library: the .xlsx writer links minizip, whose function names such a library exports
// too, and one process must not hold two different functions under one name.
class ZipPart {
public:
    explicit ZipPart(const QString& zipPath);
    ~ZipPart();
    ZipPart(const ZipPart&) = delete;
    ZipPart& operator=(const ZipPart&) = delete;

    bool archiveOpen() const;
    bool has(const QString& name) const;
    // Opens the member for reading, closing the one opened before; null when it is missing, encrypted or unreadable.
    QIODevice* open(const QString& name);

private:
    struct CloseArchive {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, CloseArchive> m_zip;
    std::unique_ptr<QIODevice> m_file;
};

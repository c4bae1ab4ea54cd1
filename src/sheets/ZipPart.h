#pragma once
#include <QString>

#include <memory>

class QIODevice;
struct zip;
struct zip_file;

// One member at a time of an opened zip file, read as a stream. Every member is held to its own declared size and
// to Sheets::Limits::MaxPartBytes, whatever its header claims, and its CRC is checked when its end is read.
// libzip, not a minizip-based library: the .xlsx writer links minizip, whose function names such a library exports
// too, and one process must not hold two different functions under one name.
class ZipPart {
public:
    enum class Trouble { None, Missing, Damaged, Crc, TooBig };

    explicit ZipPart(const QString& zipPath);
    ~ZipPart();
    ZipPart(const ZipPart&) = delete;
    ZipPart& operator=(const ZipPart&) = delete;

    bool archiveOpen() const;
    bool has(const QString& name) const;
    // Starts reading a member, closing the one read before; false and trouble() when it cannot be read.
    bool start(const QString& name);
    // Up to max bytes of the member: the count, 0 at its end (its size and CRC found right), -1 and trouble().
    qint64 read(char* data, qint64 max);
    Trouble trouble() const { return m_trouble; }
    // The size the started member's header states (held to Sheets::Limits::MaxPartBytes).
    qint64 declaredSize() const { return m_size; }
    // How much of the member has been read, from 0 to 1.
    double progress() const;

    // The member as a device without the limits, for measuring against: null when it cannot be opened.
    QIODevice* open(const QString& name);

private:
    struct CloseArchive {
        void operator()(zip* archive) const;
    };
    void closeMember();
    std::unique_ptr<zip, CloseArchive> m_zip;
    zip_file* m_member = nullptr;
    qint64 m_size = 0; // as declared
    qint64 m_read = 0;
    Trouble m_trouble = Trouble::None;
    std::unique_ptr<QIODevice> m_device;
};

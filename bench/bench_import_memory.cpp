// Peak memory of imports, each in this process with its peak reset before it: a big passenger file against the rows'
// own text (as UTF-16), imported and then previewed, and a file that is one huge line after its header against a
// plain block-wise read of the same file. Prints "BENCH <name> ours=<MB> floor=<MB> ratio=<r>"; exits 1 when a figure misses its goal.
#include "BenchData.h"

#include "common/RecordingPaths.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerImport.h"
#include "passengers/PassengerPanel.h"
#include "passengers/PassengerImportRules.h"
#include "passengers/ProcessPanel.h"
#include "sheets/preview/ImportPreview.h"
#include "sheets/preview/ImportSource.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

class OneGroup : public SelectedGroup {
public:
    QString id;
    QString value() const override { return id; }
    QString name() const override { return QStringLiteral("一团"); }
    int index() const override { return 0; }
    QString trainNumber() const override { return QStringLiteral("K1"); }
    QString date() const override { return QStringLiteral("0305"); }
    QString fromStation() const override { return QStringLiteral("1"); }
    QString toStation() const override { return QStringLiteral("2"); }
    QString recordFolder() const override { return RecordingPaths::groupFolder(name()); }
    QString tempRecordFile() const override { return RecordingPaths::tempFile(recordFolder()); }
    void blankTripFields() override {}
};

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench-import-memory: %s\n", qPrintable(what));
    std::exit(2);
}

// A field of /proc/self/status in bytes.
double statusBytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read /proc/self/status"));
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').at(0).toDouble() * 1024;
    fail(QStringLiteral("no %1 in /proc/self/status").arg(QLatin1String(field)));
}

// Runs work and returns how far the resident memory rose above where it stood before.
template <typename Work> double addedPeak(Work work) {
    // What the preparation freed goes back to the system first: else the work reuses it unseen and the rise reads low.
    ::malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the peak to the resident memory of now.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        fail(QStringLiteral("cannot reset the peak memory through /proc/self/clear_refs"));
    clear.close();
    const double before = statusBytes("VmRSS:");
    work();
    return statusBytes("VmHWM:") - before;
}

// The floor: the file read in the import's block size and let go.
void readPlain(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    std::vector<char> block(1 << 20);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// The passenger import's preview of a file read to its end, and the rows it would store taken from it.
qsizetype previewFile(const QString& path) {
    QString error;
    const auto source = Sheets::openForImport(path, &error);
    if (!source) fail(QStringLiteral("the preview cannot open %1: %2").arg(path, error));
    PassengerImportRules rules;
    Sheets::ImportPreview preview(nullptr, QStringLiteral("导入乘客资料"), path, *source, rules);
    QElapsedTimer clock;
    clock.start();
    while (!preview.finished() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!preview.finished() || !preview.reading().error().isEmpty()) fail(QStringLiteral("the preview did not read"));
    return preview.stored().size();
}

void writeLongLine(const QString& path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) fail(QStringLiteral("cannot write %1").arg(path));
    f.write("序号,姓名,身份证号\r\n");
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 left = bytes; left > 0; left -= chunk.size())
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    f.write("\r\n");
}

void print(const char* name, double ours, double floor) {
    std::printf("BENCH %s ours=%.4g floor=%.4g ratio=%.2f\n", name, ours / 1e6, floor / 1e6, ours / floor);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 1000000;
    const qint64 lineBytes = (args.size() > 2 ? args.at(2).toLongLong() : 50) * 1000 * 1000;

    TestFolder folder;
    folder.exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                               "values('一团','K1',305,1,2)"));
    OneGroup group;
    group.id = QString::number(folder.scalar(QStringLiteral("select max(Uniqid) from _Group")));
    QWidget window;
    auto* progress = new ProcessPanel(&window);
    auto* panel = new PassengerPanel(group, *progress, &window);
    bool ok = true;

    // The passengers' own text as the rows hold it: UTF-16, three fields a row.
    const QString rowsPath = folder.path() + QStringLiteral("passengers.csv");
    BenchData::writeImportFile(rowsPath, count);
    double rowsText = 0;
    for (const BenchData::Passenger& p : BenchData::importRows(count))
        rowsText += 2.0 * double(QString::fromUtf8(p.seq).size() + QString::fromUtf8(p.name).size() +
                                 QString::fromUtf8(p.cardId).size());
    QString error;
    int stored = 0;
    const double rowsPeak =
        addedPeak([&] { stored = panel->importer().importFile(rowsPath, group.id.toLongLong(), &error); });
    if (stored != count || !error.isEmpty())
        fail(QStringLiteral("the import stored %1 of %2: %3").arg(stored).arg(count).arg(error));
    print("import-peak-memory", rowsPeak, rowsText);
    // Streamed, the import holds no more than a few rows at a time: its peak must stay below the rows' own text.
    if (rowsPeak > rowsText) {
        std::fprintf(stderr, "import-peak-memory: %.0f MB is above the rows' own text\n", rowsPeak / 1e6);
        ok = false;
    }

    // The preview holds every row it shows: their values, as compactly as they can be held, and little else.
    qsizetype previewed = 0;
    const double previewPeak = addedPeak([&] { previewed = previewFile(rowsPath); });
    if (previewed != count) fail(QStringLiteral("the preview would store %1 of %2").arg(previewed).arg(count));
    print("preview-peak-memory", previewPeak, rowsText);
    std::printf("preview-bytes-per-row %.0f (the rows' own text %.0f)\n", previewPeak / count, rowsText / count);
    std::fflush(stdout);
    // The rows' text, their place and verdict and the IDs seen come to about 2.3 times the text; the rest is a few MB.
    if (previewPeak > 3 * rowsText + 8e6) {
        std::fprintf(stderr, "preview-peak-memory: %.0f MB is above three times the rows' own text and 8 MB\n",
                     previewPeak / 1e6);
        ok = false;
    }

    const QString linePath = folder.path() + QStringLiteral("line.csv");
    writeLongLine(linePath, lineBytes);
    const double lineFloor = addedPeak([&] { readPlain(linePath); });
    error.clear();
    const double linePeak =
        addedPeak([&] { stored = panel->importer().importFile(linePath, group.id.toLongLong(), &error); });
    if (stored != 0 || !error.contains(QStringLiteral("第 2 行")))
        fail(QStringLiteral("the long line was not refused: stored %1, said \"%2\"").arg(stored).arg(error));
    // The plain read's resident rise can round to nothing: its floor is at least the block it reads into.
    print("import-long-line-memory", linePeak, std::max(lineFloor, double(1 << 20)));
    constexpr double Goal = 64.0 * 1024 * 1024;
    if (linePeak >= Goal) {
        std::fprintf(stderr, "import-long-line-memory: %.0f MB is not under 64 MB\n", linePeak / 1e6);
        ok = false;
    }
    return ok ? 0 : 1;
}

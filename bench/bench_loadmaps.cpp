// Times reading layouts files of growing size, the parser alone and the whole load from disk,
// per thousand layouts so that the growth shows; then the chooser opened on each table, until
// it is shown and painted; then the memory a load from disk costs, each in a fresh process of
// its own, against the file's size. Headless.
//
// Usage: bench_loadmaps [COUNT...]   (default 1000 10000 100000)
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "bench/BenchCommon.h"
#include "layouts/frmCard.h"
#include "layouts/modLoad.h"

namespace {

/// Small files are read many times over, so that each size's median rests on as many layouts.
int Repeats(int count) {
    return std::max(5, 500'000 / count);
}

/// Layouts in the shipped format: a header, seven grid lines and a comment, lines ended by CR LF.
/// Each layout empties a different cell of the full cross, so no two are alike.
QByteArray LayoutsFile(int count) {
    static const char* const kCross[] = {"--111--", "--111--", "1111111", "1111111",
                                         "1111111", "--111--", "--111--"};
    std::vector<int> playable;
    for (int i = 0; i < board::kCellCount; ++i)
        if (board::IsPlayable(i)) playable.push_back(i);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(count) * 100);
    for (int n = 1; n <= count; ++n) {
        bytes += "MAP: " + QStringLiteral("Расстановка %1").arg(n).toUtf8() + "\r\n";
        const int hole = playable[static_cast<std::size_t>(n) % playable.size()];
        for (int row = 0; row < board::kSide; ++row) {
            QByteArray line(kCross[row]);
            if (board::Row(hole) == row) line[board::Col(hole)] = '0';
            bytes += line + "\r\n";
        }
        bytes += "Комментарий к расстановке " + QByteArray::number(n) + "\r\n";
    }
    return bytes;
}

/// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKib(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ')[0].toLong();
    return -1;
}

/// In a fresh process: the resident memory before a load, its peak during the load and what
/// stays after it (the table), in KiB, printed as one line.
int MeasurePeak(const char* path) {
    // The peak so far is the start-up's: from here on it counts only the load.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return 1;
    clear.close();
    const long before = StatusKib("VmRSS");
    const modLoad::LoadResult result = modLoad::LoadMaps(QString::fromLocal8Bit(path), {});
    const long peak = StatusKib("VmHWM");
    const long after = StatusKib("VmRSS");
    std::printf("%ld %ld %ld %d\n", before, peak, after, modLoad::State().MapCount());
    return result.Status == modLoad::LoadStatus::Loaded ? 0 : 1;
}

double MillisSince(int64_t start) {
    return static_cast<double>(bench::NowNs() - start) / 1e6;
}

struct ChooserTimes {
    double opened = 0;    ///< Open() returned: list filled, window shown
    double painted = -1;  ///< the end of the last frame before the window came to rest
};

/// Opens the chooser on the loaded table and lets it settle: its repaints, and any layout of the
/// list that follows, are over once nothing has happened for a while.
ChooserTimes OpenChooser(bench::StampingApplication& app) {
    bench::FrameWatch frames;
    app.Hook = [&frames](QObject* r, QEvent::Type type, bool done, int depth, int64_t t) {
        // The chooser is known by its class from its first event, before Open() returns.
        if (!frames.Window && r->isWidgetType())
            frames.Window = qobject_cast<frmCard*>(static_cast<QWidget*>(r)->window());
        frames.See(r, type, done, depth, t);
    };
    const int64_t start = bench::NowNs();
    frmCard* card = frmCard::Open([] {});
    ChooserTimes times;
    times.opened = MillisSince(start);
    constexpr int64_t kQuietNs = 300'000'000;
    int64_t lastActivity = bench::NowNs();
    while (bench::NowNs() - lastActivity < kQuietNs) {
        const int before = frames.Frames;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (frames.Frames != before) lastActivity = bench::NowNs();
    }
    app.Hook = nullptr;
    times.painted =
        frames.Frames == 0 ? -1 : static_cast<double>(frames.LastFrameEnd - start) / 1e6;
    card->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return times;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return MeasurePeak(argv[2]);
    bench::DefaultToOffscreen();
    bench::StampingApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty()) counts = {1000, 10000, 100000};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_loadmaps: no temporary folder\n");
        return 1;
    }
    // Per thousand layouts from the median and from the fastest run: on a shared machine the
    // fastest is the least disturbed, and either shows whether the growth is linear.
    std::printf("%8s %7s | %-28s | %-28s | %s\n", "", "", "ParseMaps (bytes in memory)",
                "LoadMaps (file on disk)", "chooser, ms");
    std::printf("%8s %7s | %8s %8s %10s | %8s %8s %10s | %6s %7s\n", "layouts", "KiB", "median",
                "min", "min/1000", "median", "min", "min/1000", "open", "painted");
    for (const int count : counts) {
        const QString path = dir.filePath(QStringLiteral("Hoplet-%1.dat").arg(count));
        const QByteArray bytes = LayoutsFile(count);
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "bench_loadmaps: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }

        std::vector<double> parse, load, opened, painted;
        std::size_t parsed = 0;
        // Untimed rounds first: the first ones pay for cold caches and a sleeping processor.
        for (int r = 0; r < Repeats(count) / 10 + 1; ++r)
            parsed = modLoad::ParseMaps(bytes).Maps.size();
        for (int r = 0; r < Repeats(count); ++r) {
            const int64_t start = bench::NowNs();
            const modLoad::ParseResult result = modLoad::ParseMaps(bytes);
            parse.push_back(MillisSince(start));
            parsed = result.Maps.size();
        }
        int32_t loaded = 0;
        for (int r = 0; r < Repeats(count); ++r) {
            const int64_t start = bench::NowNs();
            modLoad::LoadMaps(path, {});
            load.push_back(MillisSince(start));
            loaded = modLoad::State().MapCount();
        }
        // The chooser reads the table the last load left.
        for (int r = 0; r < 3; ++r) {
            const ChooserTimes t = OpenChooser(app);
            opened.push_back(t.opened);
            painted.push_back(t.painted);
        }
        const double perThousand = 1000.0 / count;
        const double parseMin = bench::Quantile(parse, 0), loadMin = bench::Quantile(load, 0);
        std::printf("%8d %7.0f | %8.2f %8.2f %10.3f | %8.2f %8.2f %10.3f | %6.1f %7.1f\n", count,
                    static_cast<double>(bytes.size()) / 1024, bench::Median(parse), parseMin,
                    parseMin * perThousand, bench::Median(load), loadMin, loadMin * perThousand,
                    bench::Median(opened), bench::Median(painted));
        if (parsed != static_cast<std::size_t>(count) || loaded != count)
            std::printf("%9s note: %zu parsed, %d loaded\n", "", parsed, loaded);
    }

    // The peak over the resident memory before the load, and the part of it that stays (the
    // table): what goes again is the reading itself, which should be about the file's size.
    std::printf("\nLoadMaps from disk, memory in KiB (a fresh process each, median of 3)\n");
    std::printf("%8s %8s %8s %8s %10s %12s\n", "layouts", "file", "peak+", "kept", "peak-kept",
                "(peak-kept)/file");
    for (const int count : counts) {
        const QString path = dir.filePath(QStringLiteral("Hoplet-%1.dat").arg(count));
        const double fileKib = static_cast<double>(QFileInfo(path).size()) / 1024;
        std::vector<double> peaks, kept;
        for (int r = 0; r < 3; ++r) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), path});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) {
                std::fprintf(stderr, "bench_loadmaps: the memory run of %d failed\n", count);
                return 1;
            }
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            if (f.size() != 4) return 1;
            peaks.push_back(f[1].toDouble() - f[0].toDouble());
            kept.push_back(f[2].toDouble() - f[0].toDouble());
        }
        const double peak = bench::Median(peaks), stays = bench::Median(kept);
        std::printf("%8d %8.0f %8.0f %8.0f %10.0f %12.2f\n", count, fileKib, peak, stays,
                    peak - stays, (peak - stays) / fileKib);
    }
    return 0;
}

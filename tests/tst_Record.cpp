// The best-time record: reading "MinTime", timing, the rules that decide what is stored, and the
// store on disk: one verified replacement per write, the better record across copies of the game,
// files QSettings reads its own way, a file too large to read, a full or read-only disk, locks left
// behind, a root run on the player's file and a folder the user cannot write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "settings/Record.h"
#include "tests/RandomSeed.h"

using settings::Record;
using settings::StoredRecord;
using settings::WriteOutcome;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr char kPrintMode[] = "--print-record";
constexpr char kReadOnlyMode[] = "--write-read-only";
constexpr char kFullDiskMode[] = "--full-disk";
constexpr char kWriteForeverMode[] = "--write-forever";
constexpr char kPlayerWritesMode[] = "--player-writes";
constexpr char kExitMode[] = "--exit-with-a-record";
constexpr int kNobody = 65534;
// Markers of the "meanwhile" column: what another copy or program did between read and write.
const QByteArray kUntouched("<untouched>");
const QByteArray kDeleted("<deleted>");
// Not a settings text: lines without '=' and NUL bytes.
const QByteArray kDamaged("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01", 18);

/// The settings file as QSettings writes a record, spelled out.
QByteArray Conf(int minTime, const char* name) {
    return "[Settings]\nMinTime=" + QByteArray::number(minTime) + "\nRecName=" + name + "\n";
}

/// A run's record over the user's settings file, read as a run starts.
std::unique_ptr<Record> Fresh() {
    auto record = std::make_unique<Record>(settings::MakeUserStore());
    record->Read();
    return record;
}

StoredRecord PairOf(const Record& record) {
    return {record.MinTime(), record.RecName()};
}

/// What a run does to reach the pair (`t`, `name`): a win in `t` when it is a record, then the
/// name confirmed when it differs from the holder's, or else the unload. One write either way.
WriteOutcome Play(Record& record, int32_t t, const QString& name) {
    record.NewBest(t);
    return name != record.RecName() ? record.NameConfirmed(name) : record.Unload();
}

/// A reason told to the player is in the interface's language: no system text in English.
bool InRussian(const QString& reason) {
    return !reason.isEmpty() && !reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

/// QSettings' own reading of a file, from a copy at a path this process has never used, so that
/// nothing comes from its cache.
QMap<QString, QVariant> Oracle(const QString& path) {
    static int copies = 0;
    const QString copy =
        QDir::tempPath() +
        QStringLiteral("/tst_Record-oracle-%1-%2.conf").arg(getpid()).arg(++copies);
    QFile::remove(copy);
    QMap<QString, QVariant> all;
    if (!QFile::copy(path, copy)) return all;
    {
        QSettings settings(copy, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) all.insert(key, settings.value(key));
    }
    QFile::remove(copy);
    return all;
}

/// The record as a fresh run of the program sees it, printed by a child process so that
/// nothing this process holds can stand in for the file.
int PrintRecord() {
    const StoredRecord r = PairOf(*Fresh());
    std::printf("%d\n%s\n", r.MinTime, r.RecName.toUtf8().toHex().constData());
    return 0;
}

/// Run as a user who may read but not write the settings folder: the old record must still be
/// read, and writing a new one must fail without touching the file.
int WriteReadOnly() {
    const std::unique_ptr<Record> store = Fresh();
    const StoredRecord old = PairOf(*store);
    if (old.MinTime != 4242 || old.RecName != QStringLiteral("Старый")) {
        std::fprintf(stderr, "old record not read: %d\n", old.MinTime);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    const WriteOutcome outcome = Play(*store, 100, QStringLiteral("Новый"));
    std::printf("write to a read-only folder answered in %lld ms: %s\n",
                static_cast<long long>(clock.elapsed()), qPrintable(outcome.Reason));
    if (outcome.Result != WriteOutcome::Kind::Failed) {
        std::fprintf(stderr, "the write claims success\n");
        return 3;
    }
    if (!InRussian(outcome.Reason)) {
        std::fprintf(stderr, "the reason is not told in Russian\n");
        return 4;
    }
    return 0;
}

/// Run as the player: a record is stored over whatever the settings folder holds; prints the
/// reason when it is not.
int PlayerWrites() {
    const WriteOutcome outcome = Play(*Fresh(), 99, QStringLiteral("Игрок"));
    std::printf("%s\n", qPrintable(outcome.Reason));
    return outcome.Done() ? 0 : 3;
}

/// A record won, then the run ends through exit() with nothing destroyed, as Qt's X11 plugin
/// ends it when the display goes.
[[noreturn]] void ExitWithARecord() {
    auto* record = new Record(settings::MakeUserStore());
    record->Read();
    record->NewBest(100);
    std::exit(1);
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Run inside a private mount of a 64 KiB tmpfs at `folder`: a record too long for the space
/// left must fail and leave the old file whole; one that fits must then be stored.
int FullDisk(const char* folder) {
    qputenv("XDG_CONFIG_HOME", folder);
    const QString dir = QString::fromLocal8Bit(folder) + QStringLiteral("/Hoplet");
    const QString conf = dir + QStringLiteral("/Hoplet.conf");
    if (!Play(*Fresh(), 4242, QStringLiteral("Старый")).Done()) {
        std::fprintf(stderr, "the first record was not stored\n");
        return 2;
    }
    const QByteArray old = FileBytes(conf);
    // Fill the disk, then free eight pages: room for the lock and the small copies of a write,
    // not for the long record.
    QFile filler(QString::fromLocal8Bit(folder) + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly)) return 3;
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size() && filler.flush()) {
    }
    filler.close();
    if (!filler.resize(filler.size() - 8 * 4096)) return 4;
    const std::unique_ptr<Record> store = Fresh();
    const QString longName(20000, u'Ж');
    const WriteOutcome cut = Play(*store, 100, longName);
    if (cut.Done()) {
        std::fprintf(stderr, "a record cut short by a full disk was taken as stored\n");
        return 5;
    }
    if (cut.Reason != QStringLiteral("на диске нет места")) {
        std::fprintf(stderr, "a full disk told as: %s\n", qPrintable(cut.Reason));
        return 9;
    }
    if (FileBytes(conf) != old) {
        std::fprintf(stderr, "the old file changed: %s\n", FileBytes(conf).left(80).constData());
        return 6;
    }
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    if (left != QStringList{QStringLiteral("Hoplet.conf")}) {
        std::fprintf(stderr, "left behind: %s\n", qPrintable(left.join(u' ')));
        return 7;
    }
    // A short record in a file whose other section, written after it, the full disk cuts
    // short: the record's keys would land, the other program's keys would be lost.
    if (!filler.resize(0)) return 4;
    QByteArray other = old + "[Zwei]\n";
    for (int i = 0; i < 12; ++i)
        other += "k" + QByteArray::number(i) + "=" + QByteArray(1000, 'z') + "\n";
    {
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(other) != other.size())
            return 12;
    }
    if (!filler.open(QIODevice::WriteOnly)) return 3;
    while (filler.write(page) == page.size() && filler.flush()) {
    }
    filler.close();
    // Room for the copy and QSettings' lock, and a page of its new file.
    if (!filler.resize(filler.size() - 5 * 4096)) return 4;
    const WriteOutcome tail = Play(*Fresh(), 100, QStringLiteral("Коротко"));
    if (tail.Done() || FileBytes(conf) != other) {
        std::fprintf(stderr, "a file cut short in another section was taken as stored\n");
        return 13;
    }
    if (!filler.resize(0)) return 4;
    {
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(old) != old.size())
            return 12;
    }
    if (!Play(*store, 100, QStringLiteral("Короткий")).Done() ||
        PairOf(*Fresh()) != StoredRecord{100, QStringLiteral("Короткий")}) {
        std::fprintf(stderr, "a record that fits was not stored\n");
        return 8;
    }
    std::printf("full 64 KiB disk: the %lld-byte record refused (%s), the old file kept\n",
                static_cast<long long>(longName.toUtf8().size()), qPrintable(cut.Reason));
    // The same filesystem made read-only: told as such, the file as it was.
    const QByteArray stored = FileBytes(conf);
    if (std::system(qPrintable(
            QStringLiteral("mount -o remount,ro '%1'").arg(QString::fromLocal8Bit(folder)))) != 0)
        return 10;
    const WriteOutcome ro = Play(*Fresh(), 50, QStringLiteral("Только чтение"));
    if (ro.Done() || ro.Reason != QStringLiteral("файловая система только для чтения") ||
        FileBytes(conf) != stored) {
        std::fprintf(stderr, "a read-only filesystem told as: %s\n", qPrintable(ro.Reason));
        return 11;
    }
    std::printf("read-only filesystem: %s\n", qPrintable(ro.Reason));
    return 0;
}

/// The name that belongs to a time in the kill test: a pair is whole when they match. Long, so
/// that each write takes a while and a kill often lands inside one.
QString NameFor(int32_t t) {
    return QStringLiteral("Игрок %1 ").arg(t) + QString(3000, u'Ж');
}

/// Stores ever better records, each with its own name, until killed; says when the first is
/// stored.
int WriteForever() {
    for (bool told = false;;) {
        const std::unique_ptr<Record> store = Fresh();
        const int32_t t = store->MinTime() - 1;
        const WriteOutcome outcome = Play(*store, t, NameFor(t));
        if (outcome.Result != WriteOutcome::Kind::Done) {
            // The lock of a killed predecessor dies with it: no write is ever held off.
            std::fprintf(stderr, "not stored: %s\n", qPrintable(outcome.Reason));
            return 1;
        }
        if (outcome.Done() && !told) {
            told = true;
            std::printf("stored\n");
            std::fflush(stdout);
        }
    }
}

QString Child() {
    return QCoreApplication::applicationFilePath();
}

/// Which file a path names and when it last changed: a write replaces the file, a write that
/// did not happen leaves both as they were.
struct Identity {
    bool exists = false;
    ino_t inode{};
    timespec mtime{};
    bool operator==(const Identity& o) const {
        return exists == o.exists && inode == o.inode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

Identity IdentityOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, st.st_ino, st.st_mtim};
}

}  // namespace

class tst_Record : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void parseMinTimeTakesOnlyPlainDigitsInRange_data();
    void parseMinTimeTakesOnlyPlainDigitsInRange();
    void sixtiethsRoundDownAndClamp_data();
    void sixtiethsRoundDownAndClamp();
    void newBestOnlyWhenStrictlyShorter_data();
    void newBestOnlyWhenStrictlyShorter();
    void firstRunGivesDefaults();
    void betterRecordWinsAndNothingIsRewritten_data();
    void betterRecordWinsAndNothingIsRewritten();
    void lateNameIsStoredWithItsTime_data();
    void lateNameIsStoredWithItsTime();
    void nameBeforeUnloadIsWrittenOnce();
    void recordSurvivesRestartInQSettingsFormat_data();
    void recordSurvivesRestartInQSettingsFormat();
    void readsWhatQSettingsWrote_data();
    void readsWhatQSettingsWrote();
    void restOfTheFileIsKept_data();
    void restOfTheFileIsKept();
    void fileUpToTheLimitIsReadWhole();
    void fileOverTheLimitIsNeverReadNorReplaced_data();
    void fileOverTheLimitIsNeverReadNorReplaced();
    void recordThatWouldPassTheLimitIsRefused();
    void nameQSettingsCannotCarryIsToldAndKept();
    void everyReadingIsFresh();
    void malformedMinTimeCountsAsAbsent_data();
    void malformedMinTimeCountsAsAbsent();
    void damagedFileGivesDefaultsAndIsReplacedWhole_data();
    void damagedFileGivesDefaultsAndIsReplacedWhole();
    void lockNobodyHoldsDoesNotBlockTheWrite_data();
    void lockNobodyHoldsDoesNotBlockTheWrite();
    void ownerOfTheFileIsKept_data();
    void ownerOfTheFileIsKept();
    void fullDiskKeepsTheOldFile();
    void killAtAnyInstantLeavesAWholePair();
    void runEndingInExitStoresTheRecord_data();
    void runEndingInExitStoresTheRecord();
    void readOnlyFolderFailsTheWriteAndKeepsTheFile_data();
    void readOnlyFolderFailsTheWriteAndKeepsTheFile();

private:
    QString Folder() const { return m_config.path() + "/Hoplet"; }
    QString ConfPath() const { return Folder() + "/Hoplet.conf"; }
    void WriteConf(const QByteArray& bytes) const;
    /// The record read back by a fresh process.
    StoredRecord ReadInChild() const;
    /// This program in `mode` as the player runs it, with `home` as its HOME: as nobody when the
    /// test runs as root, so that owners and permissions bind, with a runtime folder of its own
    /// and `home` and the settings open to that user for reading. Empty when that cannot be set
    /// up (as root without setpriv).
    QStringList PlayerCommand(const char* mode, const QTemporaryDir& home,
                              QProcessEnvironment& env) const;
    /// Runs PlayerCommand. Gives the exit status, with what it printed in `out`; -1 when it
    /// could not run.
    int RunAsPlayer(const char* mode, QByteArray& out) const;

    QTemporaryDir m_config;
};

void tst_Record::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void tst_Record::init() {
    QDir(Folder()).removeRecursively();
}

void tst_Record::WriteConf(const QByteArray& bytes) const {
    QVERIFY(QDir().mkpath(Folder()));
    QFile f(ConfPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

StoredRecord tst_Record::ReadInChild() const {
    QProcess p;
    p.start(Child(), {kPrintMode});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {-1, "child failed: " + p.readAllStandardError()};
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    if (lines.size() < 2) return {-1, "child printed too little"};
    return {lines[0].toInt(), QString::fromUtf8(QByteArray::fromHex(lines[1]))};
}

QStringList tst_Record::PlayerCommand(const char* mode, const QTemporaryDir& home,
                                      QProcessEnvironment& env) const {
    env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", m_config.path());
    QStringList command{Child(), mode};
    if (geteuid() != 0) return command;
    // Permission bits do not bind root: the child runs as an unprivileged user instead.
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) return {};
    const QString runtime = home.path() + "/run";
    if (!QDir().mkdir(runtime) ||
        chown(QFile::encodeName(runtime).constData(), kNobody, kNobody) != 0 ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    env.insert("XDG_RUNTIME_DIR", runtime);
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    for (const QString& dir : {home.path(), m_config.path()})
        if (!QFile::setPermissions(dir, open)) return {};
    return QStringList{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
}

int tst_Record::RunAsPlayer(const char* mode, QByteArray& out) const {
    QTemporaryDir home;
    if (!home.isValid()) return -1;
    QProcessEnvironment env;
    QStringList command = PlayerCommand(mode, home, env);
    if (command.isEmpty()) return -1;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.takeFirst(), command);
    if (!p.waitForFinished(30000)) {
        p.kill();
        out = "hangs";
        return -1;
    }
    out = p.readAll().trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void tst_Record::parseMinTimeTakesOnlyPlainDigitsInRange_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // -1 for "absent"
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("ten minutes") << "36000" << 36000;
    QTest::newRow("default") << "300000" << 300000;
    QTest::newRow("largest") << "2147483647" << kMax;
    QTest::newRow("leading zeros") << "000042" << 42;
    QTest::newRow("one past largest") << "2147483648" << -1;
    QTest::newRow("far too large") << "99999999999" << -1;
    QTest::newRow("many digits") << QString(40, u'9') << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("negative") << "-5" << -1;
    QTest::newRow("plus sign") << "+5" << -1;
    QTest::newRow("exponent") << "1e9" << -1;
    QTest::newRow("leading space") << " 12" << -1;
    QTest::newRow("trailing space") << "12 " << -1;
    QTest::newRow("decimal point") << "12.5" << -1;
    QTest::newRow("hexadecimal") << "0x10" << -1;
    QTest::newRow("words") << "abc" << -1;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << -1;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\uFF11\uFF12") << -1;
}

void tst_Record::parseMinTimeTakesOnlyPlainDigitsInRange() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<int32_t> parsed = settings::ParseMinTime(text);
    QCOMPARE(parsed.has_value(), expected >= 0);
    if (parsed) QCOMPARE(*parsed, expected);
}

void tst_Record::sixtiethsRoundDownAndClamp_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("expected");
    QTest::newRow("nothing") << qint64{0} << 0;
    QTest::newRow("just under one sixtieth") << qint64{16} << 0;
    QTest::newRow("just over one sixtieth") << qint64{17} << 1;
    QTest::newRow("just under a second") << qint64{999} << 59;
    QTest::newRow("a second") << qint64{1000} << 60;
    QTest::newRow("9 min") << qint64{9 * 60000} << 32400;
    QTest::newRow("10 min") << qint64{10 * 60000} << 36000;
    QTest::newRow("11 min") << qint64{11 * 60000} << 39600;
    QTest::newRow("5000 s") << qint64{5000000} << 300000;
    QTest::newRow("negative") << qint64{-1} << 0;
    QTest::newRow("last that fits") << qint64{35791394133} << kMax;
    QTest::newRow("first past the range") << qint64{35791394134} << kMax;
    QTest::newRow("largest elapsed") << std::numeric_limits<qint64>::max() << kMax;
    QTest::newRow("smallest elapsed") << std::numeric_limits<qint64>::min() << 0;
}

void tst_Record::sixtiethsRoundDownAndClamp() {
    QFETCH(qint64, ms);
    QFETCH(int, expected);
    QCOMPARE(settings::Sixtieths(ms), expected);
}

void tst_Record::newBestOnlyWhenStrictlyShorter_data() {
    QTest::addColumn<int>("minTime");
    QTest::addColumn<int>("t");
    QTest::addColumn<bool>("record");
    QTest::newRow("first run, 10 min") << 300000 << 36000 << true;
    QTest::newRow("later 11 min") << 36000 << 39600 << false;
    QTest::newRow("later 9 min") << 36000 << 32400 << true;
    QTest::newRow("equal is no record") << 36000 << 36000 << false;
    QTest::newRow("first run, 5000 s") << 300000 << 300000 << false;
    QTest::newRow("first run, longer than 5000 s") << 300000 << 300001 << false;
    QTest::newRow("nothing beats zero") << 0 << 0 << false;
}

void tst_Record::newBestOnlyWhenStrictlyShorter() {
    QFETCH(int, minTime);
    QFETCH(int, t);
    QFETCH(bool, record);
    QCOMPARE(settings::IsNewBest(t, minTime), record);
}

void tst_Record::firstRunGivesDefaults() {
    // No stored values: 5000 seconds and the first player's name.
    const StoredRecord r = PairOf(*Fresh());
    QCOMPARE(r.MinTime, 300000);
    QCOMPARE(r.RecName, QStringLiteral("Игрок 1"));
    QCOMPARE(settings::DefaultRecName(), QStringLiteral("Игрок 1"));
}

void tst_Record::betterRecordWinsAndNothingIsRewritten_data() {
    QTest::addColumn<QByteArray>("atStart");    // read when the run starts; null: no file
    QTest::addColumn<QByteArray>("meanwhile");  // left there by another copy or program
    QTest::addColumn<int>("oursTime");
    QTest::addColumn<QString>("oursName");
    QTest::addColumn<QByteArray>("expected");  // the file afterwards; null: no file
    QTest::addColumn<bool>("written");
    const QByteArray none;
    const QByteArray stored = Conf(36000, "Аня");
    const QString aня = QStringLiteral("Аня"), bоря = QStringLiteral("Боря");
    const QString first = QStringLiteral("Игрок 1");
    // Nobody else touched the file: ours is stored unless it is what is stored already.
    QTest::newRow("absent, nothing new: the defaults, as a first run stores")
        << none << kUntouched << 300000 << first << Conf(300000, "Игрок 1") << true;
    QTest::newRow("absent, a record")
        << none << kUntouched << 36000 << QStringLiteral("Вера") << Conf(36000, "Вера") << true;
    QTest::newRow("stored, nothing new: identical, not written")
        << stored << kUntouched << 36000 << aня << stored << false;
    QTest::newRow("stored worse, a record of ours")
        << stored << kUntouched << 30000 << bоря << Conf(30000, "Боря") << true;
    QTest::newRow("damaged, nothing new: mended with the defaults")
        << kDamaged << kUntouched << 300000 << first << Conf(300000, "Игрок 1") << true;
    QTest::newRow("damaged, a record")
        << kDamaged << kUntouched << 30000 << bоря << Conf(30000, "Боря") << true;
    QTest::newRow("unreadable time: the default stored beside the name")
        << QByteArray("[Settings]\nMinTime=-5\nRecName=Вера\n") << kUntouched << 300000
        << QStringLiteral("Вера") << Conf(300000, "Вера") << true;
    // Another copy or program wrote after this run read: theirs stands unless ours is a record
    // of this run and strictly better.
    QTest::newRow("better stored meanwhile, a record of ours: theirs stands, with its name")
        << stored << Conf(20000, "Вера") << 30000 << bоря << Conf(20000, "Вера") << false;
    QTest::newRow("better stored meanwhile, nothing new")
        << stored << Conf(20000, "Вера") << 36000 << aня << Conf(20000, "Вера") << false;
    QTest::newRow("worse stored meanwhile, a better record of ours")
        << stored << Conf(33000, "Вера") << 30000 << bоря << Conf(30000, "Боря") << true;
    // QSettings would answer from its cache for a file of the same size and time.
    QTest::newRow("better stored meanwhile, same size and time: theirs stands")
        << stored << Conf(20000, "Оля").append("<same time>") << 30000 << bоря << Conf(20000, "Оля")
        << false;
    QTest::newRow("equal stored meanwhile: the first stored stands")
        << stored << Conf(30000, "Вера") << 30000 << bоря << Conf(30000, "Вера") << false;
    QTest::newRow("worse time edited in meanwhile, nothing new: the edit survives")
        << stored << Conf(50000, "Вера") << 36000 << aня << Conf(50000, "Вера") << false;
    QTest::newRow("name edited meanwhile, nothing new: the edit survives")
        << stored << Conf(36000, "Вероника") << 36000 << aня << Conf(36000, "Вероника") << false;
    QTest::newRow("deleted meanwhile, nothing new: stays deleted")
        << stored << kDeleted << 36000 << aня << none << false;
    QTest::newRow("deleted meanwhile, a record of ours")
        << stored << kDeleted << 30000 << bоря << Conf(30000, "Боря") << true;
    QTest::newRow("damaged meanwhile, a record of ours")
        << stored << kDamaged << 30000 << bоря << Conf(30000, "Боря") << true;
    QTest::newRow("damaged meanwhile, nothing new: left for the next record")
        << stored << kDamaged << 36000 << aня << kDamaged << false;
    const QByteArray other = stored + "\n[Другое]\nключ=1\n";
    QTest::newRow("another section edited meanwhile, identical pair: the edit survives")
        << stored << other << 36000 << aня << other << false;
}

void tst_Record::betterRecordWinsAndNothingIsRewritten() {
    // Just before writing, the store is read again: a better stored record is kept with its
    // name, an identical pair is not written at all, and a change someone else made since this
    // run looked survives unless this run has a better record of its own.
    QFETCH(QByteArray, atStart);
    QFETCH(QByteArray, meanwhile);
    QFETCH(int, oursTime);
    QFETCH(QString, oursName);
    QFETCH(QByteArray, expected);
    QFETCH(bool, written);
    if (!atStart.isNull()) WriteConf(atStart);
    const std::unique_ptr<Record> store = Fresh();
    if (meanwhile == kDeleted) {
        QVERIFY(QFile::remove(ConfPath()));
    } else if (meanwhile.endsWith("<same time>")) {
        const Identity read = IdentityOf(ConfPath());
        WriteConf(meanwhile.chopped(int(qstrlen("<same time>"))));
        const timespec times[2] = {read.mtime, read.mtime};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(ConfPath()).constData(), times, 0), 0);
    } else if (meanwhile != kUntouched) {
        WriteConf(meanwhile);
    }
    const Identity before = IdentityOf(ConfPath());
    QVERIFY(Play(*store, oursTime, oursName).Done());
    QCOMPARE(IdentityOf(ConfPath()) == before, !written);
    QCOMPARE(QFile::exists(ConfPath()), !expected.isNull());
    QCOMPARE(FileBytes(ConfPath()), expected);
    if (!expected.isNull()) {
        const QStringList files = QDir(Folder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files, QStringList{"Hoplet.conf"});
    }
}

void tst_Record::lateNameIsStoredWithItsTime_data() {
    QTest::addColumn<QByteArray>("meanwhile");  // after the main window's unload
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("nobody else") << kUntouched << Conf(30000, "Вася");
    QTest::newRow("another copy stored a better time")
        << Conf(20000, "Вера") << Conf(20000, "Вера");
    QTest::newRow("another program stored a worse time")
        << Conf(33000, "Вера") << Conf(30000, "Вася");
}

void tst_Record::lateNameIsStoredWithItsTime() {
    // A record whose name is confirmed after the main window unloaded: the unload stored the
    // time with the holder's name of the moment, the name window then stores its name with the
    // same time, unless a better record has been stored since.
    QFETCH(QByteArray, meanwhile);
    QFETCH(QByteArray, expected);
    WriteConf(Conf(36000, "Аня"));
    const std::unique_ptr<Record> store = Fresh();
    QVERIFY(store->NewBest(30000));
    QVERIFY(store->Unload().Done());
    QCOMPARE(FileBytes(ConfPath()), Conf(30000, "Аня"));
    if (meanwhile != kUntouched) WriteConf(meanwhile);
    QVERIFY(store->NameConfirmed(QStringLiteral("Вася")).Done());  // the name window's OK
    QCOMPARE(FileBytes(ConfPath()), expected);
}

void tst_Record::nameBeforeUnloadIsWrittenOnce() {
    // The name confirmed while the game runs is on disk at once; the unload that follows finds
    // the same pair stored and leaves the file alone.
    WriteConf(Conf(36000, "Аня"));
    const std::unique_ptr<Record> store = Fresh();
    QVERIFY(store->NewBest(30000));
    QVERIFY(store->NameConfirmed(QStringLiteral("Вася")).Done());
    QCOMPARE(FileBytes(ConfPath()), Conf(30000, "Вася"));
    const Identity named = IdentityOf(ConfPath());
    QVERIFY(store->Unload().Done());
    QVERIFY(IdentityOf(ConfPath()) == named);
}

void tst_Record::recordSurvivesRestartInQSettingsFormat_data() {
    QTest::addColumn<int>("minTime");
    QTest::addColumn<QString>("name");
    QTest::newRow("cyrillic") << 36000 << QStringLiteral("Пётр Ильич");
    QTest::newRow("empty name") << 0 << QString();
    QTest::newRow("largest time") << kMax << QStringLiteral("Игрок 1");
    QTest::newRow("comma") << 1 << QStringLiteral("Иванов, Пётр");
    QTest::newRow("quotes and backslash") << 2 << QStringLiteral("\"a\\b\" 'c'");
    QTest::newRow("outer spaces") << 3 << QStringLiteral("  имя  ");
    QTest::newRow("ini syntax") << 4 << QStringLiteral("[Settings]\nMinTime=1 ; # =");
    QTest::newRow("typed-value look-alike") << 5 << QStringLiteral("@ByteArray(x)");
    QTest::newRow("at sign") << 6 << QStringLiteral("@Вова");
    QTest::newRow("control characters and digits") << 7
                                                   << QStringLiteral(
                                                          "\x01"
                                                          "0\t9\x1f"
                                                          "a");
    QTest::newRow("nul") << 8 << QString(QStringLiteral("а\0б"));
    QTest::newRow("outside the basic plane") << 9 << QStringLiteral("Игрок 🎲");
    QTest::newRow("long name") << 10 << QString(100000, u'Ж');
    // Pasted text often brings a byte order mark along; QSettings carries it inside a name.
    QTest::newRow("byte order mark after a quote") << 11 << QStringLiteral("Имя \"\uFEFFИмя\"");
    QTest::newRow("byte order mark after a backslash") << 12 << QStringLiteral("a\\\uFEFFb");
}

void tst_Record::recordSurvivesRestartInQSettingsFormat() {
    // What one run stores, the next run reads back exactly; QSettings, which wrote the file in
    // earlier versions, reads the same values from it.
    QFETCH(int, minTime);
    QFETCH(QString, name);
    // Stored before: the worst time there is, so that every row's time is a record or equal,
    // and a name no row uses, so that every row's name is confirmed.
    WriteConf(Conf(kMax, "seed"));
    QVERIFY(Play(*Fresh(), minTime, name).Done());

    const StoredRecord back = ReadInChild();
    QCOMPARE(back.MinTime, minTime);
    QCOMPARE(back.RecName, name);

    const QByteArray text = FileBytes(ConfPath());
    QVERIFY(text.startsWith("[Settings]\nMinTime=" + QByteArray::number(minTime) + "\n"));
    // A path of its own per row: QSettings keeps what it read of a path for the process.
    const QString oracle = m_config.path() + "/oracle-" + QTest::currentDataTag() + ".conf";
    QVERIFY(QFile::copy(ConfPath(), oracle));
    QSettings settings(oracle, QSettings::IniFormat);
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value("Settings/MinTime").toString(), QString::number(minTime));
    QCOMPARE(settings.value("Settings/RecName").toString(), name);
}

void tst_Record::readsWhatQSettingsWrote_data() {
    recordSurvivesRestartInQSettingsFormat_data();
}

void tst_Record::readsWhatQSettingsWrote() {
    // A file written by an earlier version (through QSettings) reads as it was written.
    QFETCH(int, minTime);
    QFETCH(QString, name);
    const QString written = m_config.path() + "/qsettings-" + QTest::currentDataTag() + ".conf";
    {
        QSettings settings(written, QSettings::IniFormat);
        settings.setValue("Settings/MinTime", QString::number(minTime));
        settings.setValue("Settings/RecName", name);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    WriteConf(FileBytes(written));
    const StoredRecord r = PairOf(*Fresh());
    QCOMPARE(r.MinTime, minTime);
    QCOMPARE(r.RecName, name);
}

void tst_Record::restOfTheFileIsKept_data() {
    QTest::addColumn<QByteArray>("before");
    const QByteArray record("[Settings]\nMinTime=36000\nRecName=Аня\n");
    QTest::newRow("other sections and comments")
        << QByteArray("; comment\n[Другое]\nключ=1\n\n" + record + "Extra=x\n[Ещё]\nk=2\n");
    QTest::newRow("keys in another order, line ends of Windows")
        << QByteArray("[Settings]\r\nRecName=Аня\r\nMinTime=36000\r\n");
    QTest::newRow("a key twice") << QByteArray(
        "[Settings]\nMinTime=1\nRecName=Аня\nMinTime=36000\n");
    QTest::newRow("only the name, no final line break") << QByteArray("[Settings]\nRecName=Аня");
    QTest::newRow("another section only") << QByteArray("[Другое]\nключ=1");
    QTest::newRow("a trailing comment")
        << QByteArray("[Settings]\nMinTime=36000 ; best\nRecName=\"Аня\"\n");
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + record;
    QTest::newRow("an unbalanced quote in another section") << record + "[Другое]\nk=\"open\nj=2\n";
    QTest::newRow("a line without '='") << record + "junk line\n[Ещё]\nk=2\n";
    QTest::newRow("a '#' comment") << "# note\n" + record + "[Ещё]\nk=2\n";
    QTest::newRow("'[A' without ']'") << "[A\nk=1\n" + record;
    QTest::newRow("keys at top level") << "top=1\n" + record;
    QTest::newRow("keys under [General]") << "[General]\ng=1\n\n" + record;
    QTest::newRow("percent-escaped names") << "[%U0414%U0440]\n%U043A=1\nspace%20key=2\n" + record;
    QTest::newRow("typed values elsewhere")
        << "[Другое]\nlist=1, 2\nv=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n" + record;
}

void tst_Record::restOfTheFileIsKept() {
    // Whatever else the file holds, as QSettings reads it, is there after our write: other keys,
    // sections and typed values, through damaged lines and quotes QSettings reads its own way.
    QFETCH(QByteArray, before);
    WriteConf(before);
    QMap<QString, QVariant> expected = Oracle(ConfPath());
    expected.insert("Settings/MinTime", QStringLiteral("30000"));
    expected.insert("Settings/RecName", QStringLiteral("Боря"));
    QVERIFY(Play(*Fresh(), 30000, QStringLiteral("Боря")).Done());
    QCOMPARE(Oracle(ConfPath()), expected);
    QCOMPARE(PairOf(*Fresh()), StoredRecord({30000, QStringLiteral("Боря")}));
}

void tst_Record::nameQSettingsCannotCarryIsToldAndKept() {
    // QSettings reads a byte order mark that directly follows an escape at the very start of a
    // value as no character: such a name would come back changed. The proof of the write
    // catches it; the write fails as told, the old file stays, and the pair waits in memory.
    WriteConf(Conf(36000, "Аня"));
    const std::unique_ptr<Record> record = Fresh();
    const QString name = QStringLiteral("\"\uFEFFИмя\"");
    const WriteOutcome outcome = Play(*record, 30000, name);
    QCOMPARE(outcome.Result, WriteOutcome::Kind::Failed);
    QVERIFY(!outcome.Reason.isEmpty());
    QCOMPARE(FileBytes(ConfPath()), Conf(36000, "Аня"));
    QVERIFY(record->Pending());
    QCOMPARE(record->RecName(), name);
    QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Hoplet.conf"});
}

/// A settings text of `size` bytes: the record at its top, then another program's keys.
QByteArray Padded(const QByteArray& record, qsizetype size) {
    QByteArray text = record + "[Other]\n";
    for (int i = 0; text.size() < size; ++i)
        text += "key" + QByteArray::number(i) + "=" + QByteArray(200, 'v') + "\n";
    text.truncate(size - 1);
    return text + "\n";
}

void tst_Record::fileUpToTheLimitIsReadWhole() {
    // A file as large as the store reads (other programs' keys) is read as QSettings reads it:
    // the record at its top counts, a slower win leaves the file alone, a better one keeps
    // every other key; neither the read nor the write stalls for long.
    // Near the limit, with room for the rewrite's own spelling.
    WriteConf(Padded(Conf(100, "Быстрый"), settings::kLargestFile - 1024));
    const Identity before = IdentityOf(ConfPath());
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<Record> slower = Fresh();
    qDebug("read of a %lld-byte file: %lld ms", static_cast<long long>(settings::kLargestFile),
           static_cast<long long>(clock.restart()));
    QCOMPARE(PairOf(*slower), StoredRecord({100, QStringLiteral("Быстрый")}));
    QVERIFY(!slower->NewBest(30000));
    QVERIFY(slower->Unload().Done());
    QVERIFY(IdentityOf(ConfPath()) == before);
    const qsizetype keys = Oracle(ConfPath()).size();
    clock.restart();
    QVERIFY(Play(*Fresh(), 50, QStringLiteral("Лучший")).Done());
    qDebug("a start and a better record's write: %lld ms", static_cast<long long>(clock.elapsed()));
    const QMap<QString, QVariant> after = Oracle(ConfPath());
    QCOMPARE(after.size(), keys);
    QCOMPARE(after.value("Settings/MinTime").toString(), QStringLiteral("50"));
    QCOMPARE(after.value("Other/key7").toByteArray(), QByteArray(200, 'v'));
}

void tst_Record::fileOverTheLimitIsNeverReadNorReplaced_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("one byte over") << qint64{settings::kLargestFile + 1};
    QTest::newRow("100 MB") << qint64{100} * 1000 * 1000;
    QTest::newRow("1 GB") << qint64{1000} * 1000 * 1000;
}

void tst_Record::fileOverTheLimitIsNeverReadNorReplaced() {
    // QSettings would hold the whole file in memory and stall the interface for seconds: such a
    // file is not read (the defaults stand in), never replaced, and the refusal names its size
    // and the limit. The large ones are sparse: only their size is real.
    QFETCH(qint64, size);
    WriteConf(Conf(100, "Быстрый"));
    QVERIFY(QFile::resize(ConfPath(), size));
    const Identity before = IdentityOf(ConfPath());
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<Record> record = Fresh();
    const WriteOutcome outcome = Play(*record, 30000, QStringLiteral("Вера"));
    qDebug("start and write over a %lld-byte file: %lld ms", static_cast<long long>(size),
           static_cast<long long>(clock.elapsed()));
    QCOMPARE(outcome.Result, WriteOutcome::Kind::Refused);
    QVERIFY2(outcome.Reason.contains(QString::number(size)) &&
                 outcome.Reason.contains(QString::number(settings::kLargestFile)),
             qPrintable(outcome.Reason));
    QVERIFY(InRussian(outcome.Reason));
    QCOMPARE(PairOf(*record), StoredRecord({30000, QStringLiteral("Вера")}));
    QVERIFY(!record->Pending());
    QVERIFY(IdentityOf(ConfPath()) == before);
    QCOMPARE(QFileInfo(ConfPath()).size(), size);
    QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Hoplet.conf"});
}

void tst_Record::recordThatWouldPassTheLimitIsRefused() {
    // A name long enough to take a file near the limit past what the game reads is not written:
    // the next start could not read it back. The player is told; the old file stays.
    const QByteArray old = Padded(Conf(36000, "Аня"), settings::kLargestFile - 1024);
    WriteConf(old);
    const std::unique_ptr<Record> record = Fresh();
    const WriteOutcome outcome = Play(*record, 30000, QString(1024, u'Ж'));
    QCOMPARE(outcome.Result, WriteOutcome::Kind::Failed);
    QVERIFY2(outcome.Reason.contains(QString::number(settings::kLargestFile)),
             qPrintable(outcome.Reason));
    QVERIFY(record->Pending());
    QVERIFY(FileBytes(ConfPath()) == old);
    QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Hoplet.conf"});
}

void tst_Record::everyReadingIsFresh() {
    // QSettings keeps what it read of a path for the process and trusts it while the size and
    // the time match: readings in quick succession of files of one size must each see their own
    // file, also when the file's time is the same.
    const std::shared_ptr<settings::SettingsStore> store = settings::MakeUserStore();
    for (int i = 0; i < 200; ++i) {
        const QByteArray name = QByteArray::number(i % 2 == 0 ? 1000 + i : 2000 + i);
        WriteConf(Conf(10000 + i, name.constData()));
        const timespec times[2] = {{1000, 0}, {1000, 0}};
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(ConfPath()).constData(), times, 0), 0);
        QCOMPARE(store->Read().value("RecName"), QString::fromLatin1(name));
    }
}

void tst_Record::malformedMinTimeCountsAsAbsent_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("negative") << QByteArray("MinTime=-5");
    QTest::newRow("exponent") << QByteArray("MinTime=1e9");
    QTest::newRow("too large") << QByteArray("MinTime=99999999999");
    QTest::newRow("empty") << QByteArray("MinTime=");
    QTest::newRow("list") << QByteArray("MinTime=1, 2");
    QTest::newRow("typed value") << QByteArray("MinTime=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)");
}

void tst_Record::malformedMinTimeCountsAsAbsent() {
    // A time that cannot be read gives the default, and the name beside it is still read.
    QFETCH(QByteArray, line);
    WriteConf("[Settings]\n" + line + "\nRecName=Оля\n");
    const StoredRecord r = PairOf(*Fresh());
    QCOMPARE(r.MinTime, 300000);
    QCOMPARE(r.RecName, QStringLiteral("Оля"));
}

void tst_Record::damagedFileGivesDefaultsAndIsReplacedWhole_data() {
    QTest::addColumn<QByteArray>("content");
    QByteArray binary(64 * 1024, '\0');
    QRandomGenerator rng(7);
    for (char& c : binary) c = static_cast<char>(rng.bounded(256));
    // As large as the store reads.
    const qsizetype huge = settings::kLargestFile;
    QByteArray hugeBinary(huge, '\0');
    for (char& c : hugeBinary) c = static_cast<char>(rng.bounded(256));
    QTest::newRow("binary") << binary;
    QTest::newRow("huge binary") << hugeBinary;
    QTest::newRow("huge single line") << QByteArray(huge, 'x');
    QTest::newRow("huge section header") << "[" + QByteArray(huge - 1, 'S');
    QTest::newRow("keys outside the section") << QByteArray("MinTime=5\nRecName=Чужой\n");
    QTest::newRow("unclosed quote") << QByteArray("[Settings]\nMinTime=\"5\nRecName=\"x");
    QTest::newRow("bad utf-8") << QByteArray("[Settings]\nMinTime=\x80\xff\n\xfe\xc3=1\n");
}

void tst_Record::damagedFileGivesDefaultsAndIsReplacedWhole() {
    // A damaged settings file neither crashes nor stalls the start; the defaults stand in, and
    // the record stored later still reaches disk in a file the next run can read.
    QFETCH(QByteArray, content);
    WriteConf(content);

    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<Record> store = Fresh();
    const StoredRecord r = PairOf(*store);
    qDebug("read of a %lld-byte file: %lld ms", static_cast<long long>(content.size()),
           static_cast<long long>(clock.restart()));
    QCOMPARE(r.MinTime, 300000);
    QCOMPARE(r.RecName, QStringLiteral("Игрок 1"));

    const WriteOutcome written = Play(*store, 1234, QStringLiteral("Лена"));
    QVERIFY2(written.Done(), qPrintable(written.Reason));
    qDebug("write: %lld ms, file now %lld bytes", static_cast<long long>(clock.elapsed()),
           static_cast<long long>(QFileInfo(ConfPath()).size()));
    const StoredRecord back = ReadInChild();
    QCOMPARE(back.MinTime, 1234);
    QCOMPARE(back.RecName, QStringLiteral("Лена"));
    // What QSettings made of the rest is its own affair; the file it left reads cleanly.
    const QMap<QString, QVariant> all = Oracle(ConfPath());
    QCOMPARE(all.value("Settings/MinTime").toString(), QStringLiteral("1234"));
}

void tst_Record::lockNobodyHoldsDoesNotBlockTheWrite_data() {
    QTest::addColumn<QString>("name");  // beside Hoplet.conf
    QTest::addColumn<QString>("kind");
    // QSettings' own lock of the file, and the lock file of an earlier build of the game.
    for (const char* name : {"Hoplet.conf.lock", "Hoplet.conf.hoplet-lock"}) {
        QTest::addRow("%s, another user's (a run under sudo, killed)", name) << name << "other";
        QTest::addRow("%s, mode 0444", name) << name << "0444";
        QTest::addRow("%s, a folder", name) << name << "folder";
    }
}

void tst_Record::lockNobodyHoldsDoesNotBlockTheWrite() {
    // A lock left at a name beside the file by a run that died, even one the player can neither
    // open nor remove, never stops the player's write; it is left as it was.
    QFETCH(QString, name);
    QFETCH(QString, kind);
    if (kind == "other" && geteuid() != 0) QSKIP("needs root to leave another user's file");
    WriteConf("[Settings]\nMinTime=100\n");
    const QString lock = Folder() + u'/' + name;
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(lock));
    } else {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("999999\nhoplet\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        file.close();
        if (kind == "0444")
            QVERIFY(QFile::setPermissions(lock,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // The player owns the folder and the file; the lock is root's when the test runs as root.
    if (geteuid() == 0) {
        for (const QString& path : {Folder(), ConfPath()})
            QVERIFY(chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);
    }
    const Identity left = IdentityOf(lock);
    QByteArray out;
    QCOMPARE(RunAsPlayer(kPlayerWritesMode, out), 0);
    QCOMPARE(ReadInChild().MinTime, 99);
    QVERIFY(IdentityOf(lock) == left);
}

void tst_Record::ownerOfTheFileIsKept_data() {
    QTest::addColumn<bool>("rootWrites");  // else the player writes another user's file
    QTest::newRow("a root run on the player's file") << true;
    QTest::newRow("the player on a file of another user, writable to all") << false;
}

void tst_Record::ownerOfTheFileIsKept() {
    // A file replaced by a rename would take its writer's owner: a run under sudo would leave
    // the player's file root's and unreadable to the player's game. The owner, group and mode
    // stay; where they cannot (a file of someone else's the player may write), the file is left
    // alone and the player told so.
    QFETCH(bool, rootWrites);
    if (geteuid() != 0) QSKIP("needs root");
    WriteConf(Conf(36000, "Аня"));
    QVERIFY(chown(QFile::encodeName(Folder()).constData(), kNobody, kNobody) == 0);
    const uid_t owner = rootWrites ? kNobody : 0;
    QVERIFY(chown(QFile::encodeName(ConfPath()).constData(), owner, owner) == 0);
    const mode_t mode = rootWrites ? 0640 : 0666;
    QVERIFY(chmod(QFile::encodeName(ConfPath()).constData(), mode) == 0);
    QByteArray out;
    if (rootWrites) {
        QVERIFY(Play(*Fresh(), 99, QStringLiteral("Игрок")).Done());
        // The player's own run reads it, and may write it again.
        QCOMPARE(RunAsPlayer(kPrintMode, out), 0);
        QVERIFY2(out.startsWith("99\n"), out.constData());
        QCOMPARE(RunAsPlayer(kPlayerWritesMode, out), 0);
    } else {
        QCOMPARE(RunAsPlayer(kPlayerWritesMode, out), 3);
        QVERIFY2(QString::fromUtf8(out).contains(
                     QStringLiteral("файл принадлежит другому пользователю")),
                 out.constData());
        QCOMPARE(FileBytes(ConfPath()), Conf(36000, "Аня"));
    }
    struct stat st {};
    QCOMPARE(stat(QFile::encodeName(ConfPath()).constData(), &st), 0);
    QCOMPARE(st.st_uid, owner);
    QCOMPARE(st.st_gid, owner);
    QCOMPARE(st.st_mode & 07777, mode);
    QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Hoplet.conf"});
}

void tst_Record::fullDiskKeepsTheOldFile() {
    // The same on a real filesystem: a 64 KiB tmpfs, mounted in a private namespace of a child.
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty()) QSKIP("unshare is not available");
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    QProcess p;
    const QStringList namespaces = geteuid() == 0 ? QStringList{"-m"} : QStringList{"-r", "-m"};
    const QString script =
        "mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 77; "
        "exec \"$1\" --full-disk \"$0\"";
    p.start(unshare, namespaces + QStringList{"sh", "-c", script, mountPoint.path(), Child()});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    if (p.exitCode() == 77 || (p.exitCode() == 1 && out.contains("unshare")))
        QSKIP(qPrintable("no private tmpfs here: " + QString::fromLocal8Bit(out.trimmed())));
    qDebug("%s", out.trimmed().constData());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, out.constData());
}

void tst_Record::killAtAnyInstantLeavesAWholePair() {
    // One replacement of the file per write: a writer killed at any instant leaves the pair
    // before or the pair after, never a time under another time's name, never a damaged file.
    const std::optional<quint32> seed = testing::RandomSeed(1);
    QVERIFY2(seed, "HOPLET_SEED must be a number from 0 to 4294967295");
    QRandomGenerator rng(*seed);
    // The player's own file beside the settings is not a leftover of ours.
    QVERIFY(QDir().mkpath(Folder()));
    QFile backup(ConfPath() + ".backup");
    QVERIFY(backup.open(QIODevice::WriteOnly));
    backup.close();
    // Nothing of the player's settings is written outside their folder.
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temporary.path());
    int32_t last = settings::kDefaultMinTime;
    for (int round = 0; round < 25; ++round) {
        QProcess writer;
        writer.setProcessEnvironment(env);
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(Child(), {kWriteForeverMode});
        // Killed at a random instant once it has stored one record, inside a later write or
        // between two.
        QVERIFY(writer.waitForReadyRead(30000));
        QThread::msleep(rng.bounded(0, 20));
        writer.kill();
        QVERIFY(writer.waitForFinished());
        const QMap<QString, QVariant> all = Oracle(ConfPath());
        settings::StoredValues values;
        for (const char* key : {"MinTime", "RecName"})
            if (all.contains(QStringLiteral("Settings/") + key))
                values.insert(key, all.value(QStringLiteral("Settings/") + key).toString());
        const settings::StoredPair pair = settings::PairOf(values);
        QVERIFY(pair.MinTime.has_value() && pair.RecName.has_value());
        QCOMPARE(*pair.RecName, NameFor(*pair.MinTime));
        QVERIFY(*pair.MinTime <= last);
        last = *pair.MinTime;
    }
    // What a killed writer leaves is only its copy and what QSettings made beside it, all of
    // our own names, and the next run clears it away, also one that only starts and closes.
    QCOMPARE(
        QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    QStringList left = QDir(Folder()).entryList(QDir::Files | QDir::Hidden);
    qDebug("%d writes in 25 rounds; left in the folder: %s", settings::kDefaultMinTime - last,
           qPrintable(left.join(u' ')));
    QVERIFY(last < settings::kDefaultMinTime);
    for (const QString& name : left)
        QVERIFY2(name == "Hoplet.conf" || name == "Hoplet.conf.backup" ||
                     name.startsWith("Hoplet.conf.hoplet-copy-"),
                 qPrintable(name));
    QVERIFY(Fresh()->Unload().Done());
    left = QDir(Folder()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList({"Hoplet.conf", "Hoplet.conf.backup"}));
    // The killed writers' locks died with them: the next write is not held off.
    QVERIFY(Play(*Fresh(), last - 1, NameFor(last - 1)).Done());
}

void tst_Record::runEndingInExitStoresTheRecord_data() {
    QTest::addColumn<QByteArray>("atStart");  // null: no file
    QTest::newRow("first run") << QByteArray();
    QTest::newRow("a record stored") << Conf(36000, "Аня");
}

void tst_Record::runEndingInExitStoresTheRecord() {
    // The run ends in exit() with a record won and its name not confirmed: no window unloads,
    // yet the time is stored with the holder's name, as the unload would store it.
    QFETCH(QByteArray, atStart);
    if (!atStart.isNull()) WriteConf(atStart);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Child(), {kExitMode});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1, p.readAll().constData());
    QCOMPARE(ReadInChild(), StoredRecord({100, atStart.isNull() ? QStringLiteral("Игрок 1")
                                                                : QStringLiteral("Аня")}));
}

void tst_Record::readOnlyFolderFailsTheWriteAndKeepsTheFile_data() {
    QTest::addColumn<QByteArray>("old");
    const QByteArray record = "[Settings]\nMinTime=4242\nRecName=Старый\n";
    QTest::newRow("intact file") << record;
    // A damaged file must not make a failed write look like a success.
    QTest::newRow("damaged file") << record + "[\xff";
}

void tst_Record::readOnlyFolderFailsTheWriteAndKeepsTheFile() {
    // A settings folder the user may not write: the write reports failure at once, and the
    // record already on disk is left whole.
    QFETCH(QByteArray, old);
    WriteConf(old);
    const QString folder = Folder();

    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("running as root and setpriv is not available");
    QProcessEnvironment env;
    QStringList command = PlayerCommand(kReadOnlyMode, home, env);
    QVERIFY2(!command.isEmpty(), "the child could not be set up to run as the player");
    if (geteuid() == 0) {
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(folder, open));
        QVERIFY(QFile::setPermissions(ConfPath(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadGroup | QFile::ReadOther));
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(ConfPath(), QFile::ReadOwner));
    }

    QProcess p;
    p.setProcessEnvironment(env);
    p.start(command.takeFirst(), command);
    const bool finished = p.waitForFinished(30000);
    if (!finished) p.kill();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(finished, "the write to a read-only folder hangs");
    qDebug("%s", p.readAllStandardOutput().trimmed().constData());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             p.readAllStandardError().constData());

    QFile f(ConfPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Hoplet.conf"});
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kPrintMode) == 0) return PrintRecord();
    if (argc > 1 && qstrcmp(argv[1], kReadOnlyMode) == 0) return WriteReadOnly();
    if (argc > 2 && qstrcmp(argv[1], kFullDiskMode) == 0) return FullDisk(argv[2]);
    if (argc > 1 && qstrcmp(argv[1], kWriteForeverMode) == 0) return WriteForever();
    if (argc > 1 && qstrcmp(argv[1], kPlayerWritesMode) == 0) return PlayerWrites();
    if (argc > 1 && qstrcmp(argv[1], kExitMode) == 0) ExitWithARecord();
    tst_Record test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Record.moc"

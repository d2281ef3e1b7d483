// The best-time record: reading "MinTime", timing in sixtieths, and the settings store on disk,
// including damaged files and a folder the user cannot write.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <limits>

#include "settings/Record.h"

using settings::StoredRecord;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr char kPrintMode[] = "--print-record";
constexpr char kReadOnlyMode[] = "--write-read-only";
constexpr int kNobody = 65534;

/// The record as a fresh run of the program sees it, printed by a child process so that
/// nothing this process has cached can stand in for the file.
int PrintRecord() {
    const StoredRecord r = settings::ReadRecord(*settings::MakeUserStore());
    std::printf("%d\n%s\n", r.MinTime, r.RecName.toUtf8().toHex().constData());
    return 0;
}

/// Run as a user who may read but not write the settings folder: the old record must still be
/// read, and writing a new one must fail without touching the file.
int WriteReadOnly() {
    const auto store = settings::MakeUserStore();
    const StoredRecord old = settings::ReadRecord(*store);
    if (old.MinTime != 4242 || old.RecName != QStringLiteral("Старый")) {
        std::fprintf(stderr, "old record not read: %d\n", old.MinTime);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    const bool written = settings::WriteRecord(*store, {36000, QStringLiteral("Новый")});
    std::printf("write to a read-only folder answered in %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    if (written) {
        std::fprintf(stderr, "the write claims success\n");
        return 3;
    }
    return 0;
}

QString Child() {
    return QCoreApplication::applicationFilePath();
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
    void firstRunGivesDefaults();
    void recordSurvivesRestart_data();
    void recordSurvivesRestart();
    void malformedMinTimeCountsAsAbsent_data();
    void malformedMinTimeCountsAsAbsent();
    void damagedFileGivesDefaultsAndIsReplacedWhole_data();
    void damagedFileGivesDefaultsAndIsReplacedWhole();
    void staleLockDoesNotBlockTheWrite();
    void readOnlyFolderFailsTheWriteAndKeepsTheFile_data();
    void readOnlyFolderFailsTheWriteAndKeepsTheFile();

private:
    QString ConfPath() const { return m_config.path() + "/Hoplet/Hoplet.conf"; }
    void WriteConf(const QByteArray& bytes) const;
    /// The record read back by a fresh process.
    StoredRecord ReadInChild() const;

    QTemporaryDir m_config;
};

void tst_Record::initTestCase() {
    // QSettings fixes the user's configuration folder at its first use in the process.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void tst_Record::init() {
    QDir(m_config.path() + "/Hoplet").removeRecursively();
}

void tst_Record::WriteConf(const QByteArray& bytes) const {
    QVERIFY(QDir().mkpath(m_config.path() + "/Hoplet"));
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

void tst_Record::firstRunGivesDefaults() {
    // No stored values: 5000 seconds and the first player's name.
    const StoredRecord r = settings::ReadRecord(*settings::MakeUserStore());
    QCOMPARE(r.MinTime, 300000);
    QCOMPARE(r.RecName, QStringLiteral("Игрок 1"));
    QCOMPARE(settings::DefaultRecName(), QStringLiteral("Игрок 1"));
}

void tst_Record::recordSurvivesRestart_data() {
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
    QTest::newRow("long name") << 6 << QString(100000, u'Ж');
}

void tst_Record::recordSurvivesRestart() {
    // What one run stores at exit, the next run reads back exactly, and the file holds the time
    // as decimal digits under the application's section.
    QFETCH(int, minTime);
    QFETCH(QString, name);
    QVERIFY(settings::WriteRecord(*settings::MakeUserStore(), {minTime, name}));

    const StoredRecord back = ReadInChild();
    QCOMPARE(back.MinTime, minTime);
    QCOMPARE(back.RecName, name);

    QFile f(ConfPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.startsWith("[Settings]\n"));
    QVERIFY(text.contains("\nMinTime=" + QByteArray::number(minTime) + "\n"));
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
    const StoredRecord r = settings::ReadRecord(*settings::MakeUserStore());
    QCOMPARE(r.MinTime, 300000);
    QCOMPARE(r.RecName, QStringLiteral("Оля"));
}

void tst_Record::damagedFileGivesDefaultsAndIsReplacedWhole_data() {
    QTest::addColumn<QByteArray>("content");
    QByteArray binary(64 * 1024, '\0');
    QRandomGenerator rng(7);
    for (char& c : binary) c = static_cast<char>(rng.bounded(256));
    QByteArray hugeBinary(20 * 1024 * 1024, '\0');
    for (char& c : hugeBinary) c = static_cast<char>(rng.bounded(256));
    QTest::newRow("binary") << binary;
    QTest::newRow("huge binary") << hugeBinary;
    QTest::newRow("huge single line") << QByteArray(20 * 1024 * 1024, 'x');
    QTest::newRow("huge section header") << "[" + QByteArray(20 * 1024 * 1024, 'S');
    QTest::newRow("keys outside the section") << QByteArray("MinTime=5\nRecName=Чужой\n");
    QTest::newRow("unclosed quote") << QByteArray("[Settings]\nMinTime=\"5\nRecName=\"x");
    QTest::newRow("bad utf-8") << QByteArray("[Settings]\nMinTime=\x80\xff\n\xfe\xc3=1\n");
}

void tst_Record::damagedFileGivesDefaultsAndIsReplacedWhole() {
    // A damaged settings file neither crashes nor stalls the start; the defaults stand in, and
    // the record stored at exit still reaches disk in a file the next run can read.
    QFETCH(QByteArray, content);
    WriteConf(content);

    QElapsedTimer clock;
    clock.start();
    const auto store = settings::MakeUserStore();
    const StoredRecord r = settings::ReadRecord(*store);
    qDebug("read of a %lld-byte file: %lld ms", static_cast<long long>(content.size()),
           static_cast<long long>(clock.restart()));
    QCOMPARE(r.MinTime, 300000);
    QCOMPARE(r.RecName, QStringLiteral("Игрок 1"));

    QVERIFY(settings::WriteRecord(*store, {1234, QStringLiteral("Лена")}));
    qDebug("write: %lld ms, file now %lld bytes", static_cast<long long>(clock.elapsed()),
           static_cast<long long>(QFileInfo(ConfPath()).size()));
    const StoredRecord back = ReadInChild();
    QCOMPARE(back.MinTime, 1234);
    QCOMPARE(back.RecName, QStringLiteral("Лена"));
    // The junk is not copied forward, or every later exit would rewrite all of it.
    QVERIFY(QFileInfo(ConfPath()).size() < 4096);
}

void tst_Record::staleLockDoesNotBlockTheWrite() {
    // A lock left behind by a run that died mid-write must not stop the next run's write.
    WriteConf("[Settings]\nMinTime=100\n");
    QFile lock(ConfPath() + ".lock");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write("999999\nhoplet\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QVERIFY(settings::WriteRecord(*settings::MakeUserStore(), {99, QStringLiteral("После сбоя")}));
    QCOMPARE(ReadInChild().MinTime, 99);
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
    const QString folder = m_config.path() + "/Hoplet";

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", m_config.path());
    QStringList command{Child(), kReadOnlyMode};
    if (geteuid() == 0) {
        // Permission bits do not bind root: run the check as an unprivileged user instead.
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty()) QSKIP("running as root and setpriv is not available");
        const QString runtime = home.path() + "/run";
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(chown(runtime.toLocal8Bit().constData(), kNobody, kNobody) == 0);
        QVERIFY(
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert("XDG_RUNTIME_DIR", runtime);
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        for (const QString& dir : {home.path(), m_config.path(), folder})
            QVERIFY(QFile::setPermissions(dir, open));
        QVERIFY(QFile::setPermissions(ConfPath(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadGroup | QFile::ReadOther));
        command =
            QStringList{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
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
    QVERIFY(!QFile::exists(ConfPath() + ".lock"));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kPrintMode) == 0) return PrintRecord();
    if (argc > 1 && qstrcmp(argv[1], kReadOnlyMode) == 0) return WriteReadOnly();
    tst_Record test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Record.moc"

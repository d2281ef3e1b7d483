// The real window over the real settings file: a damaged or unusable file gives the defaults, the
// game still closes normally, what it leaves behind is always a whole file, a write that fails is
// told to the player at once and again at the exit in a message that stops nothing, and a held
// lock is waited out, not waited for.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/Pictures.h"
#include "app/frmHoplet.h"
#include "settings/frmRecord.h"
#include "tests/MainWindowFixture.h"
#include "widgets/Look.h"

namespace {

constexpr char kChildArgument[] = "--unwritable-child";

QString SettingsFile() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Hoplet/Hoplet.conf");
}

void WriteFile(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(SettingsFile()).path());
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

/// Opens the game over the user's real store, reads what it took, closes it normally.
void OpenAndClose(int32_t& minTime, QString& recName) {
    testing::SetLayouts({testing::kFullCross});
    frmHoplet::Services services;
    services.PlayWave = [](const QString&) {};
    auto* window = new frmHoplet(services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    minTime = window->MinTime();
    recName = window->BestRecord()->RecName();
    QPointer<frmHoplet> alive(window);
    QVERIFY(window->close());
    QTRY_VERIFY(alive.isNull());
}

/// The messages telling of a record not stored, open now.
QList<QMessageBox*> Told() {
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->objectName() == QStringLiteral("RecordNotSaved") && box->isVisible())
            boxes.append(box);
    return boxes;
}

void CloseTold() {
    for (QMessageBox* box : Told()) box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// A game won on the two-marble layout, a record, and `name` confirmed in the name window.
void WinAndName(testing::MainWindow& m, const QString& name) {
    m.now += 5000;
    m.Jump(testing::Cell(3, 1), testing::Cell(3, 3));
    m.now += 2000;
    m.window->tmrWon_Timer();
    frmRecord* named = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<frmRecord*>(w); r && r->isVisible()) named = r;
    QVERIFY(named);
    named->Text1->setText(name);
    named->Command1->click();
}

/// The pair as QSettings reads it from a copy of `path` at a path it has never seen.
QString StoredPair(const QString& path) {
    static int copies = 0;
    const QString copy =
        QDir::tempPath() +
        QStringLiteral("/tst_SettingsFaults-%1-%2.conf").arg(getpid()).arg(++copies);
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) return QStringLiteral("unreadable");
    QString pair;
    {
        QSettings settings(copy, QSettings::IniFormat);
        pair = settings.value("Settings/MinTime").toString() + u' ' +
               settings.value("Settings/RecName").toString();
    }
    QFile::remove(copy);
    return pair;
}

/// The reason a message gives, its file's path taken out: in the interface's language only.
bool ReasonInRussian(const QString& text, const QString& file) {
    QString reason = text;
    reason.remove(file);
    return !reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

/// A message that blocks nothing and loads nothing: not modal, the game's own picture rather
/// than the style's sign, and no icon on its button.
void ExpectLightMessage(QMessageBox* box) {
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!box->isModal());
    QVERIFY(!box->iconPixmap().isNull());
    for (QAbstractButton* button : box->buttons()) QVERIFY(button->icon().isNull());
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        const QByteArray loaded = maps.readAll();
        QVERIFY2(!loaded.contains("/imageformats/"), "an image-format plugin is loaded");
        QVERIFY2(!loaded.contains("libQt6Svg"), "the SVG library is loaded");
    }
}

/// Another writer holding the lock every writer of the file takes: its folder's.
class FolderLock {
public:
    explicit FolderLock(const QString& file)
        : m_fd(open(QFile::encodeName(QFileInfo(file).canonicalPath()).constData(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderLock() { Unlock(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Lock() { return m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) == 0; }
    void Unlock() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

bool RetryTimerRuns(const testing::MainWindow& m) {
    const auto* timer = m.window->BestRecord()->findChild<QTimer*>();
    return timer && timer->isActive();
}

}  // namespace

class tst_SettingsFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void damagedFileGivesDefaultsAndIsMendedWhole_data();
    void damagedFileGivesDefaultsAndIsMendedWhole();
    void closeWithNothingNewLeavesTheFileAlone();
    void unwritableFolderDoesNotKeepTheGameOpen();
    void failedWriteIsToldAtOnceAndAtExit_data();
    void failedWriteIsToldAtOnceAndAtExit();
    void heldLockIsWaitedOutNotWaitedFor_data();
    void heldLockIsWaitedOutNotWaitedFor();

private:
    QTemporaryDir m_home;
};

void tst_SettingsFaults::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_SettingsFaults::damagedFileGivesDefaultsAndIsMendedWhole_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("minTime");
    QTest::addColumn<QString>("recName");
    const QString defaultName = QStringLiteral("Игрок 1");
    auto withMinTime = [](const char* value) {
        return QByteArray("[Settings]\nMinTime=") + value + "\nRecName=Вера\n";
    };
    QTest::newRow("garbage") << QByteArray("}{ not = a [settings file\n\x01\x02") << 300000
                             << defaultName;
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 131) & 0xff);
    QTest::newRow("binary") << binary << 300000 << defaultName;
    QTest::newRow("huge") << QByteArray(settings::kLargestFile, 'x') << 300000 << defaultName;
    QTest::newRow("negative") << withMinTime("-5") << 300000 << "Вера";
    QTest::newRow("exponent") << withMinTime("1e9") << 300000 << "Вера";
    QTest::newRow("past 32 bits") << withMinTime("99999999999") << 300000 << "Вера";
    QTest::newRow("leading space") << withMinTime("\" 12\"") << 300000 << "Вера";
    QTest::newRow("empty") << withMinTime("") << 300000 << "Вера";
    QTest::newRow("usable") << withMinTime("4321") << 4321 << "Вера";
}

void tst_SettingsFaults::damagedFileGivesDefaultsAndIsMendedWhole() {
    QFETCH(QByteArray, contents);
    QFETCH(int, minTime);
    QFETCH(QString, recName);
    WriteFile(contents);
    int32_t readTime = 0;
    QString readName;
    OpenAndClose(readTime, readName);
    QCOMPARE(readTime, minTime);
    QCOMPARE(readName, recName);
    // What the unload left is a whole, readable file holding what the game had.
    QSettings stored(SettingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.status(), QSettings::NoError);
    QCOMPARE(stored.value("Settings/MinTime").toString(), QString::number(minTime));
    QCOMPARE(stored.value("Settings/RecName").toString(), recName);
}

void tst_SettingsFaults::closeWithNothingNewLeavesTheFileAlone() {
    // A run without a record finds its pair already stored at the close: the file is not
    // written again, so nothing of it (comments, other sections) is touched.
    const QByteArray text(
        "; kept by hand\n[Settings]\nRecName=Вера\nMinTime=4321\n\n[Other]\nk=1\n");
    WriteFile(text);
    const QFileInfo before(SettingsFile());
    const QDateTime modified = before.fileTime(QFileDevice::FileModificationTime);
    struct stat st {};
    QCOMPARE(stat(QFile::encodeName(SettingsFile()).constData(), &st), 0);
    const ino_t inode = st.st_ino;
    int32_t minTime = 0;
    QString name;
    OpenAndClose(minTime, name);
    QCOMPARE(minTime, 4321);
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), text);
    QCOMPARE(stat(QFile::encodeName(SettingsFile()).constData(), &st), 0);
    QCOMPARE(st.st_ino, inode);
    QCOMPARE(QFileInfo(SettingsFile()).fileTime(QFileDevice::FileModificationTime), modified);
}

void tst_SettingsFaults::unwritableFolderDoesNotKeepTheGameOpen() {
    // Root writes everywhere: the folder's protection only holds for another user.
    if (geteuid() != 0) QSKIP("needs root to run the game as an unprivileged user");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) QSKIP("setpriv is not available");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.path() + QStringLiteral("/Hoplet");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray original("[Settings]\nMinTime=777\nRecName=Старый\n");
    {
        QFile file(folder + QStringLiteral("/Hoplet.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    // Readable by all, writable by nobody but root.
    QVERIFY(QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QFile::setPermissions(QCoreApplication::applicationFilePath(),
                          QFile::permissions(QCoreApplication::applicationFilePath()) |
                              QFileDevice::ExeOther | QFileDevice::ReadOther);
    child.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups",
                          QCoreApplication::applicationFilePath(), kChildArgument});
    QVERIFY(child.waitForFinished(30000));
    const QByteArray output = child.readAll();
    if (output.contains("Permission denied") && child.exitCode() == 126)
        QSKIP("the test binary is not reachable for an unprivileged user");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(output.contains("closed 777"), output.constData());
    QFile file(folder + QStringLiteral("/Hoplet.conf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
}

void tst_SettingsFaults::failedWriteIsToldAtOnceAndAtExit_data() {
    QTest::addColumn<QString>("setup");    // what lies where the settings file belongs
    QTest::addColumn<QString>("reason");   // told at OK; empty: stored, not told
    QTest::addColumn<bool>("toldAtExit");  // and told again at the exit
    QTest::newRow("Hoplet.conf is a folder") << "folder"
                                             << "это не обычный файл" << true;
    QTest::newRow("Hoplet.conf is a pipe") << "pipe"
                                           << "это не обычный файл" << true;
    QTest::newRow("Hoplet.conf is read-only") << "read-only"
                                              << "файл только для чтения" << true;
    // Never read nor replaced: told once, and the record kept in memory.
    QTest::newRow("Hoplet.conf is over the size limit")
        << "too large" << QString::number(settings::kLargestFile) << false;
    QTest::newRow("Hoplet.conf links to a missing file") << "dangling link"
                                                         << "" << false;
    QTest::newRow("an ordinary file") << "file"
                                      << "" << false;
}

void tst_SettingsFaults::failedWriteIsToldAtOnceAndAtExit() {
    // A record that cannot be stored is never lost in silence: the player is told at OK, the
    // pair is tried again at the exit and told again; what was there stays as it was. A pipe
    // must not stall the start, and a link is written through, not replaced.
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    QFETCH(bool, toldAtExit);
    const QString file = SettingsFile();
    const QString folder = QFileInfo(file).path();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QByteArray old("[Settings]\nMinTime=360000\nRecName=Старый\n");
    const QString linked = m_home.path() + QStringLiteral("/elsewhere/real.conf");
    if (setup == "folder") QVERIFY(QDir().mkdir(file));
    if (setup == "pipe") QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    if (setup == "read-only" || setup == "file" || setup == "too large") WriteFile(old);
    // Sparse: only its size is real.
    const qint64 huge = qint64{200} * 1000 * 1000;
    if (setup == "too large") QVERIFY(QFile::resize(file, huge));
    if (setup == "read-only")
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (setup == "dangling link") {
        QDir(QFileInfo(linked).path()).removeRecursively();
        QVERIFY(QFile(linked).link(file));
    }

    testing::MainWindow m({testing::kTwoToCentre}, settings::MakeUserStore());
    WinAndName(m, QStringLiteral("Вера"));
    if (reason.isEmpty()) {
        QVERIFY(Told().isEmpty());
        QCOMPARE(StoredPair(file), QStringLiteral("420 Вера"));
        if (setup == "dangling link") {
            QVERIFY(QFileInfo(file).isSymLink());
            QCOMPARE(StoredPair(linked), QStringLiteral("420 Вера"));
        }
        return;
    }
    QList<QMessageBox*> told = Told();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0]->text().contains(file) && told[0]->text().contains(reason),
             qPrintable(told[0]->text()));
    QVERIFY2(ReasonInRussian(told[0]->text(), file), qPrintable(told[0]->text()));
    ExpectLightMessage(told[0]);
    CloseTold();
    QCOMPARE(m.window->BestRecord()->Pending(), setup != "too large");
    QCOMPARE(m.window->BestRecord()->RecName(), QStringLiteral("Вера"));

    m.window->close();
    QTRY_VERIFY(m.window.isNull());
    told = Told();
    QCOMPARE(told.size(), toldAtExit ? 1 : 0);
    if (toldAtExit) {
        QVERIFY2(told[0]->text().contains(file) && told[0]->text().contains(reason),
                 qPrintable(told[0]->text()));
        CloseTold();
    }

    const QFileInfo after(file);
    if (setup == "folder") QVERIFY(after.isDir());
    if (setup == "pipe") QVERIFY(!after.isFile() && after.exists());
    if (setup == "too large") QCOMPARE(after.size(), huge);
    if (setup == "read-only") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        QCOMPARE(after.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
    QDir(folder).removeRecursively();
}

void tst_SettingsFaults::heldLockIsWaitedOutNotWaitedFor_data() {
    QTest::addColumn<bool>("linked");           // Hoplet.conf links to the real file
    QTest::addColumn<bool>("heldPastTheExit");  // the lock outlasts the main window
    QTest::newRow("released during the game") << false << false;
    QTest::newRow("linked file, released during the game") << true << false;
    QTest::newRow("held past the exit") << false << true;
}

void tst_SettingsFaults::heldLockIsWaitedOutNotWaitedFor() {
    // Another writer holds the file: OK does not wait for it, the write is tried again on a
    // timer until it lands, and a game closed meanwhile says so and lands it later. The lock is
    // the real file's, whatever link leads there. No timer runs at rest.
    QFETCH(bool, linked);
    QFETCH(bool, heldPastTheExit);
    const QString file = SettingsFile();
    const QString folder = QFileInfo(file).path();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString real = linked ? m_home.path() + QStringLiteral("/elsewhere/real.conf") : file;
    QVERIFY(QDir().mkpath(QFileInfo(real).path()));
    {
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Settings]\nMinTime=360000\nRecName=Старый\n");
    }
    if (linked) QVERIFY(QFile(real).link(file));
    FolderLock other(real);
    QVERIFY(other.Lock());

    testing::MainWindow m({testing::kTwoToCentre}, settings::MakeUserStore());
    QVERIFY(!RetryTimerRuns(m));
    WinAndName(m, QStringLiteral("Вера"));
    QVERIFY(Told().isEmpty());
    QVERIFY(m.window->BestRecord()->Pending());
    QVERIFY(RetryTimerRuns(m));
    QCOMPARE(StoredPair(real), QStringLiteral("360000 Старый"));
    if (!heldPastTheExit) {
        other.Unlock();
        QTRY_COMPARE(StoredPair(real), QStringLiteral("420 Вера"));
        QVERIFY(!RetryTimerRuns(m));
        m.window->close();
        QTRY_VERIFY(m.window.isNull());
        QVERIFY(Told().isEmpty());
        QCOMPARE(QFileInfo(file).isSymLink(), linked);
        QDir(folder).removeRecursively();
        return;
    }
    const std::weak_ptr<settings::Record> record = m.window->BestRecord();
    m.window->close();
    QTRY_VERIFY(m.window.isNull());
    const QList<QMessageBox*> told = Told();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0]->text().contains(file), qPrintable(told[0]->text()));
    // The message keeps the record, and with it the retries, alive.
    QVERIFY(!record.expired());
    QPointer<QMessageBox> box = told[0];
    other.Unlock();
    QTRY_COMPARE(StoredPair(real), QStringLiteral("420 Вера"));
    // Landed: the message closes itself, and the run may end.
    QTRY_VERIFY(box.isNull() || !box->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(record.expired());
    QDir(folder).removeRecursively();
}

int main(int argc, char* argv[]) {
    if (argc == 2 && qstrcmp(argv[1], kChildArgument) == 0) {
        // The unprivileged run: start, close, and report what was read.
        QApplication app(argc, argv);
        int32_t minTime = 0;
        QString name;
        OpenAndClose(minTime, name);
        std::printf("closed %d\n", minTime);
        return 0;
    }
    QApplication app(argc, argv);
    // The program's own style: the game's picture in message boxes, no icons on their buttons.
    QApplication::setStyle(new look::NoIconFilesStyle(pictures::MarbleIcon));
    tst_SettingsFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsFaults.moc"

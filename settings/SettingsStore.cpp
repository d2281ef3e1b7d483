// The settings file in QSettings' format, read and written by QSettings alone. Around it only what
// QSettings lacks: no open that can block and no file too large to hold, a lock that dies with
// its writer, reading from memory (so nothing comes from QSettings' cache), a verified result
// that keeps the file's owner and mode, and one rename onto the file.
#include "settings/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <atomic>
#include <cerrno>

namespace settings {

namespace {

/// How many links a path may pass through before it counts as a loop.
constexpr int kMostLinks = 40;
/// Between the file's name and the rest of a write's copy: a name nobody else gives a file
/// beside the settings, so that what a killed writer left can be told apart.
constexpr char kCopyMark[] = ".hoplet-copy-";
/// The mode of a settings file this program creates: the player's own.
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR;

/// Copies and readings made by this process: each gets a name or a time no QSettings in it has
/// seen, so that its per-process cache never answers.
std::atomic<unsigned> g_copies{0};
std::atomic<time_t> g_readings{0};

QString NotAFile() {
    return QStringLiteral("это не обычный файл");
}

/// What a failed system call means, in the interface's own words.
QString Reason(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("на диске нет места");
        case EACCES:
        case EPERM:
            return QStringLiteral("нет прав доступа");
        case EROFS:
            return QStringLiteral("файловая система только для чтения");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("файл занят");
        case ELOOP:
            return QStringLiteral("ссылки на файл ведут по кругу");
        case ENOTDIR:
            return QStringLiteral("путь к файлу проходит не через папку");
        case ENAMETOOLONG:
            return QStringLiteral("путь к файлу слишком длинный");
        case EIO:
            return QStringLiteral("ошибка ввода-вывода на диске");
        default:
            return QStringLiteral("системная ошибка № %1").arg(error);
    }
}

struct Failure {
    WriteOutcome::Kind Kind = WriteOutcome::Kind::Failed;
    QString Reason;
};

/// Closes a descriptor when it goes out of scope; a lock taken on it goes with it.
struct Descriptor {
    explicit Descriptor(int fd) : Fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (Fd >= 0) close(Fd);
    }
    int Fd;
};

/// The file a path names in the end: a link is followed to its target, also a target that does
/// not exist yet, so that a linked settings file stays linked. The folder is resolved too, so
/// that every spelling of the path gives one lock.
std::optional<QString> Resolve(const QString& path, Failure& failure) {
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; QFileInfo(p).isSymLink(); ++hops) {
        if (hops == kMostLinks) {
            failure.Reason = Reason(ELOOP);
            return std::nullopt;
        }
        p = QFileInfo(p).symLinkTarget();
    }
    const QFileInfo file(p);
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    return folder.isEmpty() ? p : folder + u'/' + file.fileName();
}

bool WriteAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

/// Reads an open regular file whole, `limit` bytes at most; false on an error or past the limit.
bool ReadAll(int fd, int64_t limit, QByteArray& bytes, int& error) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            return false;
        }
        if (got == 0) return true;
        bytes.append(buffer, got);
        if (bytes.size() > limit) {
            error = EFBIG;
            return false;
        }
    }
}

QString TooLarge(int64_t size) {
    return QStringLiteral("файл занимает %1 байт, а игра читает файлы не больше %2 байт")
        .arg(size)
        .arg(kLargestFile);
}

/// The settings file as it lies now.
struct Contents {
    bool Exists = false;
    QByteArray Bytes;
    mode_t Mode = kNewFileMode;
    uid_t Owner = 0;
    gid_t Group = 0;
};

/// Reads the file at `path`: nothing there, or a regular file within the size limit. It is
/// opened without blocking and looked at once open, so that a pipe or a device put there never
/// stalls the game, and its size is known before a byte is read.
std::optional<Contents> ReadFile(const QByteArray& path, Failure& failure) {
    Contents contents;
    const Descriptor in{open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (in.Fd < 0) {
        if (errno == ENOENT) return contents;
        failure.Reason = QStringLiteral("файл не прочитать: ") + Reason(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(in.Fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure.Reason = NotAFile();
        return std::nullopt;
    }
    int error = 0;
    if (st.st_size > kLargestFile || !ReadAll(in.Fd, kLargestFile, contents.Bytes, error)) {
        if (st.st_size > kLargestFile || error == EFBIG) {
            failure.Kind = WriteOutcome::Kind::Refused;
            failure.Reason = TooLarge(std::max<int64_t>(st.st_size, kLargestFile + 1));
        } else {
            failure.Reason = QStringLiteral("файл не прочитать: ") + Reason(error);
        }
        return std::nullopt;
    }
    contents.Exists = true;
    contents.Mode = st.st_mode & 07777;
    contents.Owner = st.st_uid;
    contents.Group = st.st_gid;
    return contents;
}

/// QSettings' reading of `bytes`, handed to `read`. The bytes lie in a memory file of a time of
/// its own: QSettings keeps what it read of a path for the process and trusts it while the size
/// and the time match, so a path it has seen could answer with an older file.
void Parse(const QByteArray& bytes, const std::function<void(QSettings&)>& read) {
    const Descriptor memory{memfd_create("Hoplet.conf", MFD_CLOEXEC)};
    if (memory.Fd < 0 || !WriteAll(memory.Fd, bytes)) return;
    const timespec times[2] = {{0, UTIME_OMIT}, {++g_readings, 0}};
    futimens(memory.Fd, times);
    QSettings settings(QStringLiteral("/proc/self/fd/%1").arg(memory.Fd), QSettings::IniFormat);
    read(settings);
}

/// The section's keys that hold plain strings: typed values (lists, variants) are no name and
/// no time.
StoredValues StringsOf(const QByteArray& bytes, const QString& section) {
    StoredValues values;
    if (bytes.isEmpty()) return values;
    Parse(bytes, [&](QSettings& settings) {
        settings.beginGroup(section);
        for (const QString& key : settings.childKeys()) {
            const QVariant value = settings.value(key);
            if (value.typeId() == QMetaType::QString) values.insert(key, value.toString());
        }
        settings.endGroup();
    });
    return values;
}

/// A writer killed between making its copy and renaming it leaves it behind, with what
/// QSettings made beside it. Under the lock nobody else is writing, so every such file is a
/// leftover.
void DropLeftCopies(const QString& target) {
    const QFileInfo file(target);
    QDir folder = file.dir();
    const QString pattern = file.fileName() + QLatin1String(kCopyMark) + u'*';
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden))
        folder.remove(name);
}

/// Whether the folder's filesystem lacks the room a file of about `size` bytes needs: a write
/// cut short by a full disk is caught by its proof, which cannot say why.
bool NoRoomFor(int folder, qsizetype size) {
    struct statvfs fs {};
    constexpr uint64_t kSlack = 64 * 1024;
    return fstatvfs(folder, &fs) == 0 &&
           uint64_t{fs.f_bavail} * fs.f_frsize < static_cast<uint64_t>(size) + kSlack;
}

/// The write under the lock: a copy of the file's bytes beside it, which QSettings reads, sets
/// the values in and writes; the copy read back must hold the values and end with a whole line
/// (QSettings ends every line, so a file cut short ends mid-line nearly always); then it takes
/// the old file's mode and owner and is renamed onto the file. On false the file is as it was.
bool Replace(const QByteArray& path, const Contents& old, const QString& section,
             const StoredValues& wanted, int folder, Failure& failure) {
    QByteArray copy = path + kCopyMark + QByteArray::number(getpid()) + '-' +
                      QByteArray::number(g_copies.fetch_add(1)) + "-XXXXXX";
    {
        const Descriptor out{mkostemp(copy.data(), O_CLOEXEC)};
        if (out.Fd < 0) {
            failure.Reason = QStringLiteral("в папке не создать файл: ") + Reason(errno);
            return false;
        }
        if (!WriteAll(out.Fd, old.Bytes)) {
            failure.Reason = QStringLiteral("файл не записать: ") + Reason(errno);
            unlink(copy.constData());
            return false;
        }
    }
    const auto fail = [&](const QString& reason) {
        failure.Reason = reason;
        unlink(copy.constData());
        return false;
    };
    {
        QSettings settings(QFile::decodeName(copy), QSettings::IniFormat);
        settings.beginGroup(section);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.endGroup();
        // Its status proves nothing: on a full disk it says NoError over a cut-short file.
        settings.sync();
    }
    // QSettings replaced the copy by a new file: that one is read back and renamed.
    const Descriptor written{open(copy.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st {};
    QByteArray bytes;
    int error = 0;
    if (written.Fd < 0 || fstat(written.Fd, &st) != 0)
        return fail(QStringLiteral("файл не записать: ") + Reason(errno));
    if (!ReadAll(written.Fd, kLargestFile, bytes, error)) {
        return fail(error == EFBIG ? QStringLiteral("с этим именем файл стал бы больше, чем игра "
                                                    "читает (%1 байт)")
                                         .arg(kLargestFile)
                                   : QStringLiteral("файл не записать: ") + Reason(error));
    }
    const StoredValues landed = StringsOf(bytes, section);
    bool whole = bytes.endsWith('\n');
    for (auto it = wanted.cbegin(); whole && it != wanted.cend(); ++it)
        whole = landed.contains(it.key()) && landed.value(it.key()) == it.value();
    if (!whole) {
        return fail(NoRoomFor(folder, bytes.size())
                        ? Reason(ENOSPC)
                        : QStringLiteral("записанное читается иначе, чем записано"));
    }
    if (fchmod(written.Fd, old.Mode) != 0)
        return fail(QStringLiteral("файл не записать: ") + Reason(errno));
    // A run as root on the player's file leaves it the player's.
    if (old.Exists && (st.st_uid != old.Owner || st.st_gid != old.Group) &&
        fchown(written.Fd, old.Owner, old.Group) != 0)
        return fail(QStringLiteral("файл принадлежит другому пользователю"));
    if (rename(copy.constData(), path.constData()) != 0)
        return fail(QStringLiteral("файл не заменить: ") + Reason(errno));
    return true;
}

class FileStore final : public SettingsStore {
public:
    FileStore(const QString& path, const QString& section) : m_path(path), m_section(section) {}

    StoredValues Read() override {
        Failure failure;
        const std::optional<QString> target = Resolve(m_path, failure);
        const std::optional<Contents> contents =
            target ? ReadFile(QFile::encodeName(*target), failure) : std::nullopt;
        return contents ? StringsOf(contents->Bytes, m_section) : StoredValues();
    }

    WriteOutcome Update(const Change& change) override {
        WriteOutcome outcome;
        outcome.File = m_path;
        Failure failure;
        const auto failed = [&] {
            outcome.Result = failure.Kind;
            outcome.Reason = failure.Reason;
            return outcome;
        };
        const std::optional<QString> target = Resolve(m_path, failure);
        if (!target) return failed();
        const QByteArray path = QFile::encodeName(*target);
        const QString folder = QFileInfo(*target).path();
        // The lock is the folder's: it stays when the file is renamed over, it opens read-only,
        // and the kernel lets it go when its holder dies, whatever the folder holds.
        Descriptor lock{
            open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (lock.Fd < 0 && errno == ENOENT) {
            if (!QDir().mkpath(folder)) {
                failure.Reason =
                    QStringLiteral("папку «%1» не создать: %2").arg(folder, Reason(errno));
                return failed();
            }
            lock.Fd =
                open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (lock.Fd < 0) {
            failure.Reason = QStringLiteral("папку «%1» не открыть: %2").arg(folder, Reason(errno));
            return failed();
        }
        // A filesystem that offers no such lock still takes the write.
        if (flock(lock.Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            outcome.Result = WriteOutcome::Kind::Busy;
            outcome.Reason = QStringLiteral("файл занят другой копией игры");
            return outcome;
        }
        DropLeftCopies(*target);
        const std::optional<Contents> old = ReadFile(path, failure);
        if (!old) return failed();
        const std::optional<StoredValues> wanted = change(StringsOf(old->Bytes, m_section));
        if (!wanted) return outcome;
        // The player's own protection stands, also for root, whom the system lets write.
        if (old->Exists) {
            const bool writable = access(path.constData(), W_OK) == 0;
            const int why = errno;
            if (!writable || (old->Mode & 0222) == 0) {
                failure.Reason = !writable && why == EROFS
                                     ? Reason(EROFS)
                                     : QStringLiteral("файл только для чтения");
                return failed();
            }
        }
        if (!Replace(path, *old, m_section, *wanted, lock.Fd, failure)) return failed();
        return outcome;
    }

private:
    QString m_path;
    QString m_section;
};

}  // namespace

std::shared_ptr<SettingsStore> MakeFileStore(const QString& path, const QString& section) {
    return std::make_shared<FileStore>(path, section);
}

void PrepareForWritesAtExit() {
    // An empty name: QSettings makes its tables, reads nothing and writes nothing.
    const QSettings settings{QString(), QSettings::IniFormat};
}

}  // namespace settings

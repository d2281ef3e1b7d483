// The settings file: its INI text read the way QSettings reads it, our values set in it without
// disturbing the rest, and the file replaced by a verified sibling in one rename.
#include "settings/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace settings {

namespace ini {
namespace {

/// One logical line of the text: a section header or a key line (comments and blank lines are
/// not lines here, and stay where they are).
struct Line {
    qsizetype start = 0;  ///< its first byte, past leading blanks
    qsizetype end = 0;    ///< one past its last byte, before the line break or a comment
    qsizetype next = 0;   ///< past the rest of its physical line and one line break
    bool header = false;
    QString section;  ///< a header's own name; a key line's section
    QByteArrayView key;
    QByteArrayView value;
};

struct Parsed {
    QList<Line> lines;
    bool damaged = false;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// Past the rest of the physical line at `i` and one line break ("\n", "\r", "\r\n", "\n\r").
qsizetype PastLineBreak(QByteArrayView text, qsizetype i) {
    const qsizetype n = text.size();
    while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
    if (i < n) {
        const char first = text[i++];
        if (i < n && (text[i] == '\n' || text[i] == '\r') && text[i] != first) ++i;
    }
    return i;
}

QString SectionName(QByteArrayView name) {
    const QByteArrayView trimmed = name.trimmed();
    // QSettings spells its top-level keys' section "General".
    if (trimmed.compare("general", Qt::CaseInsensitive) == 0) return {};
    return QString::fromUtf8(trimmed);
}

/// Where the line starting at `i` ends, the way QSettings reads it: a quoted value may span
/// line breaks, a backslash escapes the next character (a line break too), and ';' outside
/// quotes starts a comment. Sets `equals` to the first '=' outside quotes, or -1.
qsizetype LineEnd(QByteArrayView text, qsizetype i, qsizetype& equals) {
    const qsizetype n = text.size();
    equals = -1;
    bool quoted = false;
    while (i < n) {
        const char c = text[i];
        if ((c == '\n' || c == '\r' || c == ';') && !quoted) break;
        ++i;
        if (c == '=' && !quoted && equals < 0) {
            equals = i - 1;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i < n) {
            const char escaped = text[i++];
            if (i < n &&
                ((escaped == '\n' && text[i] == '\r') || (escaped == '\r' && text[i] == '\n')))
                ++i;
        }
    }
    return i;
}

/// Splits the text into section headers and key lines; comments and blank lines are skipped.
Parsed Parse(QByteArrayView text) {
    Parsed parsed;
    if (text.size() > kLargestFile) {
        parsed.damaged = true;
        return parsed;
    }
    const qsizetype n = text.size();
    qsizetype i = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    QString section;
    for (;;) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        if (text[i] == ';') {
            i = PastLineBreak(text, i);
            continue;
        }
        Line line;
        line.start = i;
        qsizetype equals = -1;
        line.end = LineEnd(text, i, equals);
        line.next = PastLineBreak(text, line.end);
        i = line.next;
        const QByteArrayView body = text.sliced(line.start, line.end - line.start);
        if (body.startsWith('[')) {
            qsizetype close = body.indexOf(']');
            // A header without its bracket is damage QSettings reports too.
            parsed.damaged = parsed.damaged || close < 0;
            if (close < 0) close = body.size();
            line.header = true;
            section = SectionName(body.sliced(1, close - 1));
            line.section = section;
        } else if (equals < 0) {
            parsed.damaged = true;
            continue;
        } else {
            line.section = section;
            line.key = text.sliced(line.start, equals - line.start).trimmed();
            line.value = text.sliced(equals + 1, line.end - equals - 1);
        }
        parsed.lines.append(line);
    }
    return parsed;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int OctalValue(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

void ChopBlanks(QString& s, qsizetype limit) {
    while (s.size() > limit && (s.back() == u' ' || s.back() == u'\t')) s.chop(1);
}

/// Reads the escape whose backslash is just before v[i] into `out`. False when the text ends
/// inside it, which ends the value there, as it stands.
bool ReadEscape(QByteArrayView v, qsizetype& i, QString& out) {
    const qsizetype n = v.size();
    if (i >= n) return false;
    const char e = v[i++];
    static constexpr char kFrom[] = "abfnrtv\"?'\\";
    static constexpr char kTo[] = "\a\b\f\n\r\t\v\"?'\\";
    if (const char* at = std::char_traits<char>::find(kFrom, sizeof kFrom - 1, e)) {
        out += QLatin1Char(kTo[at - kFrom]);
        return true;
    }
    const bool hex = e == 'x';
    if (hex || OctalValue(e) >= 0) {
        // A run of hexadecimal or octal digits gives one UTF-16 unit; "\x" alone is dropped.
        if (hex && i >= n) return false;
        if (hex && HexValue(v[i]) < 0) return true;
        auto unit = static_cast<uint16_t>(hex ? 0 : OctalValue(e));
        for (int d = 0; i < n && (d = hex ? HexValue(v[i]) : OctalValue(v[i])) >= 0; ++i)
            unit = static_cast<uint16_t>((unit << (hex ? 4 : 3)) + d);
        out += QChar(unit);
        return i < n;
    }
    // An escaped line break continues the value on the next line.
    if ((e == '\n' || e == '\r') && i < n && (v[i] == '\n' || v[i] == '\r') && v[i] != e) ++i;
    return true;  // any other escaped character is dropped
}

/// The raw value as QSettings unescapes it; nothing when it reads as a list.
std::optional<QString> Unescaped(QByteArrayView v) {
    QString out;
    const qsizetype n = v.size();
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false;  // once a quote is seen, trailing blanks are kept
    auto skipBlanks = [&] {
        while (i < n && (v[i] == ' ' || v[i] == '\t')) ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0;  // blanks before here were escaped or quoted: they stay
    while (i < n) {
        const char c = v[i];
        if (c == '\\') {
            ++i;
            if (!ReadEscape(v, i, out)) return out;
            chopLimit = out.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = out.size();
            }
        } else if (c == ',' && !inQuotes) {
            return std::nullopt;
        } else {
            qsizetype j = i + 1;
            while (j < n && v[j] != '\\' && v[j] != '"' && (v[j] != ',' || inQuotes)) ++j;
            out += QString::fromUtf8(v.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted) ChopBlanks(out, chopLimit);
    return out;
}

/// A stored value that QSettings reads as a plain string, as that string.
std::optional<QString> PlainString(QByteArrayView raw) {
    std::optional<QString> s = Unescaped(raw);
    if (!s || !s->startsWith(u'@')) return s;
    if (s->endsWith(u')')) {
        if (s->startsWith(QLatin1String("@String("))) return s->sliced(8).chopped(1);
        // A typed value (bytes, a variant, a rectangle...) is not a name or a time.
        if (*s == QLatin1String("@Invalid()")) return std::nullopt;
        for (const char* typed :
             {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
            if (s->startsWith(QLatin1String(typed))) return std::nullopt;
    }
    if (s->startsWith(QLatin1String("@@"))) return s->sliced(1);
    return s;
}

bool IsHexDigit(char16_t c) {
    return c < 0x80 && HexValue(static_cast<char>(c)) >= 0;
}

QByteArray KeyLine(const QString& key, const QString& value) {
    return key.toUtf8() + '=' + EscapedValue(value);
}

/// What replaces a damaged text: the section alone, with its readable lines and the values.
QByteArray SectionAlone(const Parsed& parsed, QByteArrayView text, const QString& section,
                        const StoredValues& values) {
    QByteArray out = '[' + section.toUtf8() + "]\n";
    for (const Line& line : parsed.lines) {
        if (line.header || line.section != section) continue;
        if (values.contains(QString::fromUtf8(line.key))) continue;
        out += text.sliced(line.start, line.end - line.start);
        out += '\n';
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        out += KeyLine(it.key(), it.value()) + '\n';
    return out;
}

struct Edit {
    qsizetype at;
    qsizetype length;
    QByteArray bytes;
};

/// Lines for keys the section lacks go after its last line, or in a section of their own at
/// the end of the text.
Edit Addition(const Parsed& parsed, QByteArrayView text, const QString& section,
              const QByteArray& lines) {
    const Line* last = nullptr;
    for (const Line& line : parsed.lines)
        if (line.section == section) last = &line;
    if (last) {
        const bool broken = text[last->next - 1] == '\n' || text[last->next - 1] == '\r';
        return {last->next, 0, (broken ? QByteArray() : QByteArray("\n")) + lines};
    }
    QByteArray head;
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r')) head += '\n';
    if (!text.isEmpty()) head += '\n';  // a blank line between sections, as QSettings writes
    return {text.size(), 0, head + '[' + section.toUtf8() + "]\n" + lines};
}

QByteArray Rewritten(const Parsed& parsed, QByteArrayView text, const QString& section,
                     const StoredValues& values) {
    if (parsed.damaged) return SectionAlone(parsed, text, section, values);
    QList<Edit> edits;
    QByteArray missing;
    for (auto it = values.begin(); it != values.end(); ++it) {
        QList<const Line*> found;
        for (const Line& line : parsed.lines)
            if (!line.header && line.section == section && line.key == it.key().toUtf8())
                found.append(&line);
        if (found.isEmpty()) {
            missing += KeyLine(it.key(), it.value()) + '\n';
            continue;
        }
        // The last line of a key is the one read: it takes the value, the others go.
        const Line* read = found.takeLast();
        edits.append({read->start, read->end - read->start, KeyLine(it.key(), it.value())});
        for (const Line* stale : found)
            edits.append({stale->start, stale->next - stale->start, {}});
    }
    if (!missing.isEmpty()) edits.append(Addition(parsed, text, section, missing));
    // From the end backwards, so that each edit's place still holds.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    QByteArray out = text.toByteArray();
    for (const Edit& e : edits) out.replace(e.at, e.length, e.bytes);
    return out;
}

}  // namespace

Reading ReadSection(QByteArrayView text, const QString& section) {
    const Parsed parsed = Parse(text);
    Reading reading;
    reading.damaged = parsed.damaged;
    for (const Line& line : parsed.lines) {
        if (line.header || line.section != section) continue;
        const QString key = QString::fromUtf8(line.key);
        // A later line of the same key stands, readable or not.
        if (const std::optional<QString> value = PlainString(line.value))
            reading.values.insert(key, *value);
        else
            reading.values.remove(key);
    }
    return reading;
}

QByteArray WithValues(QByteArrayView text, const QString& section, const StoredValues& values) {
    return Rewritten(Parse(text), text, section, values);
}

QByteArray EscapedValue(const QString& value) {
    QString s = value;
    if (s.contains(QChar::Null))
        s = QLatin1String("@String(") + s + u')';
    else if (s.startsWith(u'@'))
        s.prepend(u'@');  // a leading '@' would mark a typed value
    QByteArray out;
    out.reserve(s.size() * 2);
    bool needsQuotes = false;
    bool escapeNextHexDigit = false;  // after \0 or \xNN a digit would extend the escape
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u';' || c == u',' || c == u'=') needsQuotes = true;
        if (escapeNextHexDigit && IsHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextHexDigit = false;
        switch (c) {
            case u'\0':
                out += "\\0";
                escapeNextHexDigit = true;
                break;
            case u'\a':
                out += "\\a";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\v':
                out += "\\v";
                break;
            case u'"':
            case u'\\':
                out += '\\';
                out += static_cast<char>(c);
                break;
            default:
                if (c <= 0x1F) {
                    out += "\\x" + QByteArray::number(c, 16);
                    escapeNextHexDigit = true;
                } else if (c < 0x80) {
                    out += static_cast<char>(c);
                } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
                           s[i + 1].isLowSurrogate()) {
                    out += s.sliced(i, 2).toUtf8();
                    ++i;
                } else {
                    out += s.sliced(i, 1).toUtf8();
                }
        }
    }
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' ')) out = '"' + out + '"';
    return out;
}

}  // namespace ini

namespace {

/// How long a write waits for another copy of the game that is writing at that moment.
constexpr int kLockWaitMs = 3000;
constexpr int kLockStepMs = 100;
/// Between the file's name and the six random characters of a sibling: a name no one else
/// gives a file beside the settings, so that leftovers can be told apart.
constexpr char kSiblingMark[] = ".hoplet-";
/// An empty lock file older than this has no writer behind it: creating and filling one
/// takes microseconds.
constexpr qint64 kEmptyLockStaleMs = 1000;

/// Takes the lock QSettings takes too. QLockFile breaks the lock of a writer that has died,
/// but an empty lock file (its writer killed between creating and filling it) only after half
/// a minute; such a file, a second old, is broken here.
bool TakeLock(QLockFile& lock, const QString& lockPath) {
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock(kLockStepMs)) {
        if (lock.error() != QLockFile::LockFailedError || waited.elapsed() >= kLockWaitMs)
            return false;
        const QFileInfo info(lockPath);
        if (info.exists() && info.size() == 0 &&
            info.lastModified().msecsTo(QDateTime::currentDateTime()) > kEmptyLockStaleMs)
            QFile::remove(lockPath);
    }
    return true;
}

struct Loaded {
    bool ok = true;  ///< false: the file is there and could not be read
    bool exists = false;
    bool tooLarge = false;
    QByteArray text;
    mode_t mode = S_IRUSR | S_IWUSR;
};

Loaded Load(const QByteArray& path) {
    Loaded f;
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        f.ok = errno == ENOENT;
        return f;
    }
    f.exists = true;
    struct stat st {};
    if (fstat(fd, &st) == 0) f.mode = st.st_mode & 07777;
    // Read no more than a settings file can hold: a huge file must not stall the start.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            f.ok = false;
            break;
        }
        if (got == 0) break;
        if (f.text.size() + got > ini::kLargestFile) {
            f.tooLarge = true;
            f.text.clear();
            break;
        }
        f.text.append(buffer, got);
    }
    close(fd);
    return f;
}

class FileStore final : public SettingsStore {
public:
    FileStore(const QString& path, const QString& section, WriteCall write)
        : m_path(path), m_section(section), m_write(std::move(write)) {
        if (!m_write)
            m_write = [](int fd, const char* data, size_t size) { return ::write(fd, data, size); };
    }

    StoredValues Read() override {
        const Loaded f = Load(QFile::encodeName(Target()));
        return ini::ReadSection(f.text, m_section).values;
    }

    bool Update(const Change& change) override {
        const QString target = Target();
        const QByteArray path = QFile::encodeName(target);
        // A first look without the lock: most closes have nothing to store.
        if (const Loaded f = Load(path); !f.ok || !change(Values(f))) return f.ok;
        if (!QDir().mkpath(QFileInfo(target).path())) return false;
        // Held from the fresh read to the rename, so another copy cannot write in between.
        const QString lockPath = target + QStringLiteral(".lock");
        QLockFile lock(lockPath);
        if (!TakeLock(lock, lockPath)) return false;
        DropLeftSiblings(target);
        const Loaded f = Load(path);
        if (!f.ok) return false;
        const std::optional<StoredValues> wanted = change(Values(f));
        if (!wanted) return true;
        // A file too large to read comes back as empty text: it gives way to our section alone.
        return Replace(path, ini::WithValues(f.text, m_section, *wanted), *wanted, f.mode);
    }

private:
    /// The file a write replaces: a link's target, so that a linked settings file stays linked.
    QString Target() const {
        const QString resolved = QFileInfo(m_path).canonicalFilePath();
        return resolved.isEmpty() ? m_path : resolved;
    }

    /// A writer killed between writing its sibling and renaming it leaves the sibling behind.
    /// Under the lock nobody else is writing one, so every sibling there is such a leftover.
    static void DropLeftSiblings(const QString& target) {
        const QFileInfo file(target);
        QDir folder = file.dir();
        const QString pattern = file.fileName() + QLatin1String(kSiblingMark) + "??????";
        for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden))
            folder.remove(name);
    }

    StoredValues Values(const Loaded& f) const {
        return ini::ReadSection(f.text, m_section).values;
    }

    bool WriteAll(int fd, const QByteArray& bytes) const {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                m_write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    /// Writes a sibling, reads it back, and only then renames it over the file: a disk that
    /// filled up or cut the write short leaves the old file as it was.
    bool Replace(const QByteArray& path, const QByteArray& bytes, const StoredValues& wanted,
                 mode_t mode) const {
        QByteArray sibling = path + kSiblingMark + "XXXXXX";
        int fd = mkostemp(sibling.data(), O_CLOEXEC);
        if (fd < 0) return false;
        auto fail = [&] {
            if (fd >= 0) close(fd);
            unlink(sibling.constData());
            return false;
        };
        if (fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || fsync(fd) != 0) return fail();
        const int closed = close(fd);
        fd = -1;
        if (closed != 0) return fail();
        const Loaded back = Load(sibling);
        if (!back.ok || back.text != bytes) return fail();
        const StoredValues read = Values(back);
        for (auto it = wanted.begin(); it != wanted.end(); ++it)
            if (!read.contains(it.key()) || read.value(it.key()) != it.value()) return fail();
        if (rename(sibling.constData(), path.constData()) != 0) return fail();
        // The rename itself reaches the disk with the folder.
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).path());
        if (const int dir = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }

    QString m_path;
    QString m_section;
    WriteCall m_write;
};

}  // namespace

std::shared_ptr<SettingsStore> MakeFileStore(const QString& path, const QString& section,
                                             WriteCall write) {
    return std::make_shared<FileStore>(path, section, std::move(write));
}

}  // namespace settings

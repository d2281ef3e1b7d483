// The layouts files read once per run: bytes to kept lines, kept lines to layouts, in one pass
// over the bytes as read, decoding only the names.
#include "layouts/modLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace modLoad {
namespace {

constexpr int kGridRows = board::kSide;
constexpr int kGridColumns = board::kSide;
/// A message box cannot show thousands of lines: the rest are summed up in one.
constexpr std::size_t kListedInMessage = 20;
/// A name may be a whole line of megabytes; messages show its beginning.
constexpr qsizetype kNameShownInMessage = 60;
/// The byte-order mark in UTF-8.
constexpr QByteArrayView kBom("\xEF\xBB\xBF");

/// Only the space character is stripped: a tab is text like any other.
QByteArrayView StripSpaces(QByteArrayView line) {
    qsizetype begin = 0, end = line.size();
    while (begin < end && line[begin] == ' ') ++begin;
    while (end > begin && line[end - 1] == ' ') --end;
    return line.sliced(begin, end - begin);
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The first four characters, each upper-cased, are "MAP:". Only the ASCII letters upper-case to
/// M, A and P, in either encoding, so the bytes tell.
bool IsHeader(QByteArrayView line) {
    static constexpr char kHeader[] = "MAP:";
    if (line.size() < 4) return false;
    for (int i = 0; i < 4; ++i)
        if (AsciiUpper(line[i]) != kHeader[i]) return false;
    return true;
}

/// The file's text as its editor meant it: UTF-8 when the bytes are valid UTF-8, else the
/// Cyrillic code page of older editors. Line ends, spaces, "MAP:" and the grid characters are
/// ASCII in both, and a character outside ASCII among a grid line's first seven spoils it in
/// both; so only names, and characters shown in messages, are ever decoded.
class Encoding {
public:
    explicit Encoding(QByteArrayView bytes) : m_utf8(bytes.isValidUtf8()) {
        if (!m_utf8) m_cp1251.emplace("windows-1251");
    }

    QString Decode(QByteArrayView part) {
        if (m_utf8) {
            // A mark inside the text stays text: only the file's first one was a mark. The fast
            // conversion would drop one at the start of the part.
            QString marks;
            while (part.startsWith(kBom)) {
                marks += QChar(0xFEFF);
                part = part.sliced(kBom.size());
            }
            return marks.isEmpty() ? QString::fromUtf8(part) : marks + QString::fromUtf8(part);
        }
        if (m_cp1251->isValid()) return (*m_cp1251)(part);
        return QString::fromLatin1(part);
    }

    /// The bytes of the character that starts at `i` of a line (the file's text is valid when
    /// it is read as UTF-8, so a sequence is never cut).
    qsizetype CharacterLength(QByteArrayView line, qsizetype i) const {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (!m_utf8 || lead < 0x80) return 1;
        return std::min<qsizetype>(lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2, line.size() - i);
    }

private:
    bool m_utf8;
    std::optional<QStringDecoder> m_cp1251;
};

int ClampedInt(qsizetype n) {
    return static_cast<int>(std::min<qsizetype>(n, INT_MAX));
}

/// A character for the player to find in the file; invisible ones by their code.
QString ShownCharacter(Encoding& encoding, QByteArrayView line, qsizetype i) {
    const QString text = encoding.Decode(line.sliced(i, encoding.CharacterLength(line, i)));
    if (text.isEmpty()) return {};
    char32_t code = text[0].unicode();
    if (text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        code = QChar::surrogateToUcs4(text[0], text[1]);
    if (QChar::isPrint(code)) return u'«' + QString::fromUcs4(&code, 1) + u'»';
    return QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
}

/// A layout whose header has been read and whose seven grid lines are still coming in.
struct Pending {
    MapRec Rec;
    int FileLine = 0;
    int Rows = 0;
    QString Reason;  ///< the first fault found; empty while the grid is sound
};

void ReadGridLine(Pending& p, QByteArrayView line, qsizetype fileLine, Encoding& encoding) {
    const int y = p.Rows++;
    if (!p.Reason.isEmpty()) return;
    for (int x = 0; x < kGridColumns; ++x) {
        if (x >= line.size()) {
            p.Reason = QStringLiteral("строка %1 короче семи символов").arg(fileLine);
            return;
        }
        const char c = line[x];
        if (c == '1') {
            p.Rec.Cells[x][y] = true;
        } else if (c != '-' && c != '0') {
            // Every byte before this one is a grid character: this is character x + 1.
            p.Reason = QStringLiteral("недопустимый символ %1 в строке %2")
                           .arg(ShownCharacter(encoding, line, x), QString::number(fileLine));
            return;
        }
    }
}

void Finish(Pending&& p, ParseResult& result) {
    if (p.Reason.isEmpty() && p.Rows == kGridRows) {
        result.Maps.push_back(std::move(p.Rec));
        return;
    }
    if (result.Rejected.size() >= kMaxRejected) return;
    if (p.Reason.isEmpty()) p.Reason = QStringLiteral("после заголовка меньше семи строк");
    result.Rejected.push_back({std::move(p.Rec.Name), p.FileLine, std::move(p.Reason)});
}

QString NameForMessage(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Без имени");
    QString shown = name;
    if (shown.size() > kNameShownInMessage) {
        shown.truncate(kNameShownInMessage);
        if (shown.back().isHighSurrogate()) shown.chop(1);
        shown += u'…';
    }
    return u'«' + shown + u'»';
}

/// One line per skipped layout. The texts go in by a single arg() so that a "%1" inside a
/// name is never taken for a place to fill.
QString SkippedLines(const std::vector<Skipped>& rejected) {
    QStringList lines;
    const std::size_t listed = std::min(rejected.size(), kListedInMessage);
    for (std::size_t i = 0; i < listed; ++i) {
        const Skipped& s = rejected[i];
        lines << QStringLiteral("%1 (строка %2): %3")
                     .arg(NameForMessage(s.Name), QString::number(s.FileLine), s.Reason);
    }
    if (rejected.size() > listed) {
        const QString more = QString::number(rejected.size() - listed);
        lines << (rejected.size() >= kMaxRejected ? QStringLiteral("…и ещё не меньше %1.").arg(more)
                                                  : QStringLiteral("…и ещё %1.").arg(more));
    }
    return lines.join(u'\n');
}

/// Reads a file whole, or says why not. Only a regular file of bounded size is read: a FIFO or
/// a device would hold the open or the reading for ever, and a huge file the memory.
FileLoad ReadFile(const QString& path, QByteArray& bytes) {
    FileLoad result;
    result.Path = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(result.Path);
    if (!info.exists()) {
        result.Status = LoadStatus::Missing;
        return result;
    }
    if (!info.isFile()) {
        result.Status = LoadStatus::NotAFile;
        return result;
    }
    // Without blocking, and the kind asked again of what was opened: a file swapped for a FIFO
    // since the look above must not hold the game either.
    const int fd =
        ::open(QFile::encodeName(result.Path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.Status = LoadStatus::Unreadable;
        result.Error = errno;
        return result;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.Status = LoadStatus::Unreadable;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.Status = LoadStatus::NotAFile;
        return result;
    }
    result.Size = st.st_size;
    if (result.Size > kMaxFileSize) {
        result.Status = LoadStatus::TooLarge;
        return result;
    }
    // The whole file is read before anything is parsed, into one buffer of its size.
    bytes.resize(result.Size);
    errno = 0;
    const qint64 got = file.read(bytes.data(), result.Size);
    if (got < 0 || file.error() != QFileDevice::NoError) {
        result.Error = errno;
        bytes = QByteArray();
        result.Status = LoadStatus::Unreadable;
        return result;
    }
    bytes.truncate(got);
    return result;
}

/// Reads and parses one file, its layouts appended to `maps`.
FileLoad ReadMaps(const QString& path, std::vector<MapRec>& maps) {
    QByteArray bytes;
    FileLoad result = ReadFile(path, bytes);
    if (result.Status != LoadStatus::Loaded) return result;
    ParseResult parsed = ParseMaps(bytes);
    result.Rejected = std::move(parsed.Rejected);
    if (parsed.Maps.empty()) {
        result.Status = LoadStatus::NoLayouts;
    } else if (maps.empty()) {
        maps = std::move(parsed.Maps);
    } else {
        maps.insert(maps.end(), std::make_move_iterator(parsed.Maps.begin()),
                    std::make_move_iterator(parsed.Maps.end()));
    }
    return result;
}

QString WithGroups(qint64 n) {
    return QLocale(QLocale::Russian).toString(n);
}

/// Why a file could not be read, in the player's words where the error is a common one.
QString ReadFault(int error) {
    switch (error) {
        case 0:
            return {};
        case EACCES:
        case EPERM:
            return QStringLiteral(" (нет доступа)");
        case EIO:
            return QStringLiteral(" (ошибка ввода-вывода)");
        default:
            return QStringLiteral(" (%1)").arg(qt_error_string(error));
    }
}

}  // namespace

ParseResult ParseMaps(QByteArrayView bytes) {
    // The mark only says "UTF-8"; it never belongs to the first line.
    if (bytes.startsWith(kBom)) bytes = bytes.sliced(kBom.size());
    Encoding encoding(bytes);

    ParseResult result;
    // Each layout takes the seven kept lines after its header, whatever they hold, so at most
    // seven are ever waiting; reading them as the lines pass gives the same table as collecting
    // every kept line first, without holding all of them.
    std::vector<Pending> pending;
    pending.reserve(kGridRows + 1);
    qsizetype fileLine = 0, pos = 0;
    const qsizetype size = bytes.size();
    const char* const data = bytes.data();
    // The next LF and the next CR, each looked for by the library's fast search and kept until
    // the reading passes it: a file without CR is searched for one only once.
    auto next = [&](char c, qsizetype from) {
        const void* found = std::memchr(data + from, c, static_cast<std::size_t>(size - from));
        return found ? static_cast<const char*>(found) - data : size;
    };
    qsizetype nextLf = -1, nextCr = -1;
    for (;;) {
        if (nextLf < pos) nextLf = next('\n', pos);
        if (nextCr < pos) nextCr = next('\r', pos);
        const qsizetype lineEnd = std::min(nextLf, nextCr);
        ++fileLine;
        const QByteArrayView line = StripSpaces(bytes.sliced(pos, lineEnd - pos));
        if (!line.isEmpty()) {
            for (Pending& p : pending) ReadGridLine(p, line, fileLine, encoding);
            while (!pending.empty() && pending.front().Rows == kGridRows) {
                Finish(std::move(pending.front()), result);
                pending.erase(pending.begin());
            }
            if (IsHeader(line)) {
                Pending p;
                p.Rec.Name = encoding.Decode(StripSpaces(line.sliced(4)));
                p.FileLine = ClampedInt(fileLine);
                pending.push_back(std::move(p));
            }
        }
        if (lineEnd == size) break;
        pos = lineEnd + 1;
        // CR LF is one line end; CR alone and LF alone are one each.
        if (bytes[lineEnd] == '\r' && pos < size && bytes[pos] == '\n') ++pos;
    }
    for (Pending& p : pending) Finish(std::move(p), result);
    return result;
}

Table& State() {
    static Table table;
    return table;
}

const MapRec& Current() {
    const Table& table = State();
    Q_ASSERT(table.CurMap >= 1 && table.CurMap <= table.MapCount());
    return table.Maps[static_cast<std::size_t>(table.CurMap - 1)];
}

QString MapsPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Hoplet.dat");
}

QString PlayerMapsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Hoplet/Hoplet.dat");
}

LoadResult LoadMaps(const QString& path, const QString& playerPath) {
    Table& table = State();
    table = Table{};
    LoadResult result;
    static_cast<FileLoad&>(result) = ReadMaps(path, table.Maps);
    if (result.Status != LoadStatus::Loaded) return result;
    // A file the player never made is no news; one that is there is read by the same rules.
    if (!playerPath.isEmpty() && QFileInfo::exists(playerPath)) {
        FileLoad own = ReadMaps(playerPath, table.Maps);
        if (own.Status != LoadStatus::Loaded || !own.Rejected.empty())
            result.Player = std::move(own);
    }
    table.CurMap = 1;
    return result;
}

QString FailureMessage(const FileLoad& result) {
    switch (result.Status) {
        case LoadStatus::Loaded:
            return {};
        case LoadStatus::Missing:
            return QStringLiteral("Не удалось найти файл расстановок:\n") + result.Path;
        case LoadStatus::Unreadable:
            return QStringLiteral("Не удалось прочитать файл расстановок") +
                   ReadFault(result.Error) + QStringLiteral(":\n") + result.Path;
        case LoadStatus::NotAFile:
            return QStringLiteral(
                       "Не удалось прочитать файл расстановок (это не обычный файл):\n") +
                   result.Path;
        case LoadStatus::TooLarge:
            return QStringLiteral(
                       "Не удалось прочитать файл расстановок (размер %1 байт больше "
                       "предела в %2 байт):\n")
                       .arg(WithGroups(result.Size), WithGroups(kMaxFileSize)) +
                   result.Path;
        case LoadStatus::NoLayouts: {
            QString text =
                QStringLiteral("В файле расстановок нет ни одной правильной расстановки:\n") +
                result.Path;
            if (!result.Rejected.empty())
                text += QStringLiteral("\n\nНеправильные расстановки:\n") +
                        SkippedLines(result.Rejected);
            return text;
        }
    }
    return {};
}

QString ShippedFailureMessage(const LoadResult& result) {
    const QString failure = FailureMessage(result);
    if (failure.isEmpty()) return {};
    // The build copies the file beside the program only when it is missing or its source
    // changed: a copy spoilt in place goes first.
    const QString folder = QFileInfo(result.Path).absolutePath();
    QString whatToDo;
    if (QFileInfo::exists(folder + QStringLiteral("/CMakeCache.txt")))
        whatToDo = result.Status == LoadStatus::Missing
                       ? QStringLiteral(
                             "Игра запущена из папки сборки: соберите её снова "
                             "(cmake --build %1), и файл будет на месте.")
                             .arg(folder)
                       : QStringLiteral(
                             "Игра запущена из папки сборки: удалите этот файл и "
                             "соберите игру снова (cmake --build %1), и он будет "
                             "на месте.")
                             .arg(folder);
    else
        whatToDo = QStringLiteral(
            "Этот файл входит в игру: установите её заново (пакет hoplet), и он будет на месте.");
    return failure + QStringLiteral("\n\n") + whatToDo;
}

QString WarningMessage(const LoadResult& result) {
    const std::optional<FileLoad>& own = result.Player;
    if (result.Rejected.empty() && !own) return {};
    QString text = QStringLiteral("Некоторые расстановки пропущены:\n");
    if (!result.Rejected.empty()) {
        // With two files in the message, each list says whose it is.
        if (own) text += QStringLiteral("В файле %1:\n").arg(result.Path);
        text += SkippedLines(result.Rejected);
        if (own) text += QStringLiteral("\n\n");
    }
    if (own) {
        if (own->Status == LoadStatus::Loaded)
            text += QStringLiteral("В файле %1:\n").arg(own->Path) + SkippedLines(own->Rejected);
        else
            text += FailureMessage(*own);
    }
    return text;
}

QStringList ReportLines(const LoadResult& result) {
    QStringList lines;
    auto report = [&lines](const FileLoad& file) {
        if (file.Status != LoadStatus::Loaded && file.Status != LoadStatus::NoLayouts) {
            // The message's first line, with the path in front instead of after it.
            QString what = FailureMessage(file).section(u'\n', 0, 0);
            what.chop(1);
            lines << file.Path + QStringLiteral(": ") + what;
            return;
        }
        if (file.Status == LoadStatus::NoLayouts)
            lines << file.Path + QStringLiteral(": нет ни одной правильной расстановки");
        for (const Skipped& s : file.Rejected)
            lines << QStringLiteral("%1:%2: пропущена расстановка %3: %4")
                         .arg(file.Path, QString::number(s.FileLine),
                              s.Name.isEmpty() ? QStringLiteral("без имени")
                                               : NameForMessage(s.Name),
                              s.Reason);
        if (file.Rejected.size() >= kMaxRejected)
            lines << file.Path + QStringLiteral(": дальнейшие пропущенные расстановки не названы");
    };
    report(result);
    if (result.Player) report(*result.Player);
    return lines;
}

}  // namespace modLoad

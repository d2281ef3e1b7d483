// The layouts file: kept lines, headers and grids, line ends and encodings, skipped layouts with
// their lines and reasons, the messages, and a load that replaces the whole table, whatever the
// file is.
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "layouts/modLoad.h"
#include "tests/BoardText.h"
#include "tests/LayoutTable.h"

using modLoad::LoadStatus;
using testing::GridOf;
using testing::kFullCross;

namespace {

const QStringList kCorners{"1-----1", "-------", "0000000", "0001000",
                           "0000000", "-------", "1-----1"};
const QStringList kSmallCross{"-------", "---1---", "--111--", "-11111-",
                              "--111--", "---1---", "-------"};

QByteArray Utf8Lines(const QStringList& lines, const QString& lineEnd = QStringLiteral("\n")) {
    return lines.join(lineEnd).toUtf8();
}

/// A grid back as seven lines of "1" and "0", so that a failure shows the board.
QStringList TextOfGrid(const board::Grid& grid) {
    QStringList lines;
    for (int y = 0; y < board::kSide; ++y) {
        QString line;
        for (int x = 0; x < board::kSide; ++x) line += grid[x][y] ? u'1' : u'0';
        lines << line;
    }
    return lines;
}

QStringList NamesOf(const std::vector<modLoad::MapRec>& maps) {
    QStringList names;
    for (const modLoad::MapRec& m : maps) names << m.Name;
    return names;
}

QStringList SkippedOf(const std::vector<modLoad::Skipped>& rejected) {
    QStringList lines;
    for (const modLoad::Skipped& s : rejected)
        lines << QStringLiteral("%1@%2: %3").arg(s.Name, QString::number(s.FileLine), s.Reason);
    return lines;
}

/// A load that read the shipped file whole but for these layouts.
modLoad::LoadResult WithSkipped(std::vector<modLoad::Skipped> rejected) {
    modLoad::LoadResult result;
    result.Path = QStringLiteral("/opt/Хоплет/Hoplet.dat");
    result.Rejected = std::move(rejected);
    return result;
}

/// Writes bytes to a file and says where.
QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

}  // namespace

class tst_Layouts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void keptLinesMakeLayouts_data();
    void keptLinesMakeLayouts();
    void cornerMarbleIsLoadedIntoCells();
    void faultyLayoutIsSkippedWithLineAndReason_data();
    void faultyLayoutIsSkippedWithLineAndReason();
    void rejectedListIsBounded();

    void failureMessageNamesThePath_data();
    void failureMessageNamesThePath();
    void warningMessageNamesEachSkippedLayout();

    void loadFillsTableFromFile();
    void loadReplacesTheWholeTable();
    void loadFailureLeavesTableEmpty_data();
    void loadFailureLeavesTableEmpty();
    void unreadableFileIsReported();
    void mapsPathIsBesideExecutable();
    void olderEditorsFileLoads();
    void largeFilesLoadWhole_data();
    void largeFilesLoadWhole();
    void fileOverTheLimitIsRefused_data();
    void fileOverTheLimitIsRefused();
    void nonRegularFileIsRefusedWithoutWaiting_data();
    void nonRegularFileIsRefusedWithoutWaiting();

    void playerLayoutsFollowTheShippedOnes();
    void playerFileFaultsAreNamedWithItsPath_data();
    void playerFileFaultsAreNamedWithItsPath();
    void absentPlayerFileChangesNothing_data();
    void absentPlayerFileChangesNothing();
    void playerFileNeverStandsInForTheShippedOne_data();
    void playerFileNeverStandsInForTheShippedOne();
    void playerFileIsInTheDataFolder();
    void reportLinesNameEachSkippedLayout();

private:
    QTemporaryDir m_dir;
};

void tst_Layouts::initTestCase() {
    // A player's file in the real home must not take part in the loads here.
    QVERIFY(m_dir.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
}

void tst_Layouts::init() {
    testing::SetLayouts(testing::NamedLayouts{});
}

void tst_Layouts::cleanup() {
    testing::SetLayouts(testing::NamedLayouts{});
}

void tst_Layouts::keptLinesMakeLayouts_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QStringList>>("grids");

    const QStringList cross = QStringList{"MAP:Классика"} + kFullCross;
    QTest::newRow("one layout") << Utf8Lines(cross) << QStringList{"Классика"}
                                << QList<QStringList>{kFullCross};

    // Blank and space-only lines before, between, after, after a header, between grid lines.
    QStringList spaced{"", "   ", "Комментарий", "", "MAP: Первая ", "  "};
    for (int y = 0; y < 7; ++y) spaced << kFullCross[y] << (y % 2 ? "" : "     ");
    spaced << ""
           << "   "
           << "MAP:Вторая"
           << "";
    for (const QString& line : kSmallCross) spaced << line << "";
    spaced << "  "
           << "";
    QTest::newRow("blank and space-only lines dropped")
        << Utf8Lines(spaced) << QStringList{"Первая", "Вторая"}
        << QList<QStringList>{kFullCross, kSmallCross};

    QTest::newRow("two layouts in file order")
        << Utf8Lines(QStringList{"MAP:Б"} + kSmallCross + QStringList{"MAP:А"} + kFullCross)
        << QStringList{"Б", "А"} << QList<QStringList>{kSmallCross, kFullCross};
    QTest::newRow("commentary outside layouts ignored")
        << Utf8Lines(QStringList{"Мои расстановки", "1111111"} + cross + QStringList{"конец"})
        << QStringList{"Классика"} << QList<QStringList>{kFullCross};

    QTest::newRow("lower-case header, name keeps its case")
        << Utf8Lines(QStringList{"map:   Лёгкая Игра  "} + kFullCross) << QStringList{"Лёгкая Игра"}
        << QList<QStringList>{kFullCross};
    QTest::newRow("mixed-case header") << Utf8Lines(QStringList{"mAp:x"} + kFullCross)
                                       << QStringList{"x"} << QList<QStringList>{kFullCross};
    QTest::newRow("indented header") << Utf8Lines(QStringList{"    MAP:Отступ"} + kFullCross)
                                     << QStringList{"Отступ"} << QList<QStringList>{kFullCross};
    QTest::newRow("empty name") << Utf8Lines(QStringList{"MAP:"} + kFullCross) << QStringList{""}
                                << QList<QStringList>{kFullCross};
    QTest::newRow("name of spaces is empty") << Utf8Lines(QStringList{"MAP:    "} + kFullCross)
                                             << QStringList{""} << QList<QStringList>{kFullCross};
    QTest::newRow("not headers") << Utf8Lines(QStringList{"MAPS:а", "MA P:б", "MAP", "M", "ma p:"} +
                                              kFullCross)
                                 << QStringList{} << QList<QStringList>{};

    QStringList longLines{"MAP:Длинные"};
    for (const QString& line : kSmallCross) longLines << line + "1x\tстрока длиннее семи";
    QTest::newRow("long grid lines load their first seven")
        << Utf8Lines(longLines) << QStringList{"Длинные"} << QList<QStringList>{kSmallCross};
    QTest::newRow("zero and dash load alike")
        << Utf8Lines({"MAP:Нули", "0011100", "--111--", "1111111", "111-111", "1111111", "0011100",
                      "--111--"})
        << QStringList{"Нули"} << QList<QStringList>{kFullCross};

    const QStringList both = cross + QStringList{"", "map:Малый"} + kSmallCross;
    const QStringList bothNames{"Классика", "Малый"};
    const QList<QStringList> bothGrids{kFullCross, kSmallCross};
    QTest::newRow("LF alone") << Utf8Lines(both) << bothNames << bothGrids;
    QTest::newRow("CR LF") << Utf8Lines(both, "\r\n") << bothNames << bothGrids;
    QTest::newRow("CR alone") << Utf8Lines(both, "\r") << bothNames << bothGrids;
    QTest::newRow("line ends mixed, trailing CR LF")
        << Utf8Lines(cross, "\r") + "\r\n\n" +
               Utf8Lines(QStringList{"map:Малый"} + kSmallCross, "\n") + "\r\n"
        << bothNames << bothGrids;
    QTest::newRow("UTF-8 byte-order mark")
        << "\xEF\xBB\xBF" + Utf8Lines(cross) << QStringList{"Классика"}
        << QList<QStringList>{kFullCross};
    QTest::newRow("a mark inside the text stays text")
        << "\xEF\xBB\xBFMAP:\xEF\xBB\xBF\xEF\xBB\xBF\xD0\x96\n" + Utf8Lines(kFullCross)
        << QStringList{QString(2, QChar(0xFEFF)) + QChar(0x0416)} << QList<QStringList>{kFullCross};
    QTest::newRow("Windows-1251 name")
        << "MAP:\xCA\xEB\xE0\xF1\xF1\xE8\xEA\xE0\r\n" + Utf8Lines(kFullCross, "\r\n")
        << QStringList{"Классика"} << QList<QStringList>{kFullCross};
    QTest::newRow("byte-order mark before Windows-1251")
        << "\xEF\xBB\xBFMAP:\xCA\xEB\xE0\xF1\xF1\xE8\xEA\xE0\n" + Utf8Lines(kFullCross)
        << QStringList{"Классика"} << QList<QStringList>{kFullCross};
    QTest::newRow("UTF-8 cut off at the end is Windows-1251")
        << Utf8Lines(QStringList{"MAP:\xD0\x96"} + kFullCross) + "\n\xD0"
        << QStringList{"\u0420\u2013"} << QList<QStringList>{kFullCross};

    // A header inside another layout's seven lines is one of its grid lines and also a header.
    QTest::newRow("header inside a grid starts its own layout")
        << Utf8Lines(QStringList{"MAP:Обрыв", "1111111", "1111111", "1111111", "MAP:Целая"} +
                     kFullCross)
        << QStringList{"Целая"} << QList<QStringList>{kFullCross};
}

void tst_Layouts::keptLinesMakeLayouts() {
    // Headers are found among the kept lines; each grid is the seven kept lines after one.
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QList<QStringList>, grids);

    const modLoad::ParseResult r = modLoad::ParseMaps(file);
    QCOMPARE(NamesOf(r.Maps), names);
    for (qsizetype i = 0; i < grids.size(); ++i) {
        QCOMPARE(TextOfGrid(r.Maps[i].Cells), TextOfGrid(GridOf(grids[i])));
    }
}

void tst_Layouts::cornerMarbleIsLoadedIntoCells() {
    // Cells[x][y] is column x + 1 of grid line y + 1; a corner off the cross is loaded too.
    const modLoad::ParseResult r =
        modLoad::ParseMaps(Utf8Lines(QStringList{"MAP:Углы"} + kCorners));
    QCOMPARE(r.Maps.size(), std::size_t{1});
    const board::Grid& cells = r.Maps[0].Cells;
    QVERIFY(cells[0][0] && cells[6][0] && cells[0][6] && cells[6][6]);
    QVERIFY(cells[3][3]);
    QVERIFY(!cells[1][0] && !cells[0][1] && !cells[3][2]);
}

void tst_Layouts::faultyLayoutIsSkippedWithLineAndReason_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QStringList>("skipped");

    auto withRow = [](int y, const QString& line) {
        QStringList grid = kFullCross;
        grid[y] = line;
        return grid;
    };
    const QStringList good = QStringList{"MAP:Хорошая"} + kSmallCross;

    QTest::newRow("character other than - 0 1")
        << Utf8Lines(QStringList{"MAP:Буква"} + withRow(2, "111x111") + good)
        << QStringList{"Хорошая"} << QStringList{"Буква@1: недопустимый символ «x» в строке 4"};
    QTest::newRow("short grid line")
        << Utf8Lines(QStringList{"MAP:Короткая"} + withRow(1, "--111")) << QStringList{}
        << QStringList{"Короткая@1: строка 3 короче семи символов"};
    QTest::newRow("fewer than seven lines after header")
        << Utf8Lines(good + QStringList{"", "MAP:Обрыв"} + kFullCross.mid(0, 6) +
                     QStringList{"", ""})
        << QStringList{"Хорошая"} << QStringList{"Обрыв@10: после заголовка меньше семи строк"};
    QTest::newRow("header on the last line")
        << Utf8Lines(good + QStringList{"MAP:Последняя"}) << QStringList{"Хорошая"}
        << QStringList{"Последняя@9: после заголовка меньше семи строк"};
    QTest::newRow("space-padded grid is short")
        << Utf8Lines(QStringList{"MAP:Пробелы"} + withRow(0, "  111  ")) << QStringList{}
        << QStringList{"Пробелы@1: строка 2 короче семи символов"};
    QTest::newRow("tab-only line takes a grid line's place")
        << Utf8Lines(QStringList{"MAP:Табуляция", "\t"} + kFullCross) << QStringList{}
        << QStringList{"Табуляция@1: недопустимый символ U+0009 в строке 2"};
    QTest::newRow("header inside a grid")
        << Utf8Lines(QStringList{"MAP:Обрыв", "1111111", "1111111", "1111111", "MAP:Целая"} +
                     kFullCross)
        << QStringList{"Целая"} << QStringList{"Обрыв@1: недопустимый символ «M» в строке 5"};
    QTest::newRow("first fault of a layout is named")
        << Utf8Lines(
               {"MAP:Две", "--111--", "--111--", "1111111", "1110111", "1111111", "1", "-?111--"})
        << QStringList{} << QStringList{"Две@1: строка 7 короче семи символов"};
    QTest::newRow("good layouts around a bad one stay")
        << Utf8Lines(good + QStringList{"MAP:Плохая"} + withRow(6, "--1 1--") + good)
        << QStringList{"Хорошая", "Хорошая"}
        << QStringList{"Плохая@9: недопустимый символ « » в строке 16"};

    // File lines count every line end, blank lines included; CR LF is one.
    const QStringList spaced{"", "  ", "MAP:Счёт", "", "1111111", "", "11-2111"};
    QTest::newRow("blank lines counted, LF")
        << Utf8Lines(spaced) << QStringList{}
        << QStringList{"Счёт@3: недопустимый символ «2» в строке 7"};
    QTest::newRow("blank lines counted, CR LF")
        << Utf8Lines(spaced, "\r\n") << QStringList{}
        << QStringList{"Счёт@3: недопустимый символ «2» в строке 7"};
    QTest::newRow("blank lines counted, CR")
        << Utf8Lines(spaced, "\r") << QStringList{}
        << QStringList{"Счёт@3: недопустимый символ «2» в строке 7"};
    QTest::newRow("LF CR is two line ends, CR LF within is one")
        << Utf8Lines(spaced, "\n\r") << QStringList{}
        << QStringList{"Счёт@5: недопустимый символ «2» в строке 11"};

    QTest::newRow("NUL shown by its code")
        << Utf8Lines(QStringList{"MAP:Нуль"}) + "\n11" + QByteArray(1, '\0') + "1111\n" +
               Utf8Lines(kFullCross)
        << QStringList{} << QStringList{"Нуль@1: недопустимый символ U+0000 в строке 2"};
    QTest::newRow("character beyond 16 bits shown whole")
        << Utf8Lines(QStringList{"MAP:Смайлик"} + withRow(3, "111😀111")) << QStringList{}
        << QStringList{"Смайлик@1: недопустимый символ «😀» в строке 5"};
    QTest::newRow("Cyrillic letter in a grid")
        << Utf8Lines(QStringList{"MAP:Ж", "--1Ж1--"} + kFullCross.mid(1)) << QStringList{}
        << QStringList{"Ж@1: недопустимый символ «Ж» в строке 2"};
    QTest::newRow("Windows-1251 letter in a grid")
        << "MAP:\xCA\xEB\xE0\xF1\xF1\xE8\xEA\xE0\r\n111\xE6\x31\x31\x31\r\n" +
               Utf8Lines(kFullCross, "\r\n")
        << QStringList{} << QStringList{"Классика@1: недопустимый символ «ж» в строке 2"};
}

void tst_Layouts::faultyLayoutIsSkippedWithLineAndReason() {
    // A grid that cannot be read leaves its layout out, named with its file line and why.
    QFETCH(QByteArray, file);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, skipped);

    const modLoad::ParseResult r = modLoad::ParseMaps(file);
    QCOMPARE(NamesOf(r.Maps), loaded);
    QCOMPARE(SkippedOf(r.Rejected), skipped);
}

void tst_Layouts::rejectedListIsBounded() {
    // A file of nothing but headers lists a bounded number of them, and the message fewer.
    QByteArray file;
    for (int i = 0; i < 3000; ++i) file += "MAP:x\n";
    const modLoad::ParseResult r = modLoad::ParseMaps(file);
    QVERIFY(r.Maps.empty());
    QCOMPARE(r.Rejected.size(), modLoad::kMaxRejected);
    QCOMPARE(r.Rejected.front().FileLine, 1);
    QCOMPARE(r.Rejected.back().FileLine, static_cast<int>(modLoad::kMaxRejected));

    const QStringList lines = modLoad::WarningMessage(WithSkipped(r.Rejected)).split(u'\n');
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines[1], QStringLiteral("«x» (строка 1): недопустимый символ «M» в строке 2"));
    QCOMPARE(lines.last(), QStringLiteral("…и ещё не меньше 980."));
}

void tst_Layouts::failureMessageNamesThePath_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");  // the system's error number, for a file that was not read
    QTest::addColumn<QString>("expected");
    const QString path = QStringLiteral("/opt/Хоплет/Hoplet.dat");
    QTest::newRow("loaded") << int(LoadStatus::Loaded) << 0 << QString();
    QTest::newRow("missing") << int(LoadStatus::Missing) << 0
                             << "Не удалось найти файл расстановок:\n" + path;
    QTest::newRow("unreadable, no reason given")
        << int(LoadStatus::Unreadable) << 0 << "Не удалось прочитать файл расстановок:\n" + path;
    QTest::newRow("unreadable, no access")
        << int(LoadStatus::Unreadable) << EACCES
        << "Не удалось прочитать файл расстановок (нет доступа):\n" + path;
    QTest::newRow("unreadable, not permitted")
        << int(LoadStatus::Unreadable) << EPERM
        << "Не удалось прочитать файл расстановок (нет доступа):\n" + path;
    QTest::newRow("unreadable, a read error")
        << int(LoadStatus::Unreadable) << EIO
        << "Не удалось прочитать файл расстановок (ошибка ввода-вывода):\n" + path;
    // Any other error in the system's own words.
    QTest::newRow("unreadable, another error")
        << int(LoadStatus::Unreadable) << ENOMEM
        << "Не удалось прочитать файл расстановок (" +
               QString::fromLocal8Bit(std::strerror(ENOMEM)) + "):\n" + path;
    QTest::newRow("not a file")
        << int(LoadStatus::NotAFile) << 0
        << "Не удалось прочитать файл расстановок (это не обычный файл):\n" + path;
    QTest::newRow("too large")
        << int(LoadStatus::TooLarge) << 0
        << "Не удалось прочитать файл расстановок (размер 16\u00A0777\u00A0217 байт больше "
           "предела в 16\u00A0777\u00A0216 байт):\n" +
               path;
    QTest::newRow("no layouts")
        << int(LoadStatus::NoLayouts) << 0
        << "В файле расстановок нет ни одной правильной расстановки:\n" + path +
               "\n\nНеправильные расстановки:\n«Крест» (строка 4): строка 6 короче семи символов";
}

void tst_Layouts::failureMessageNamesThePath() {
    // Each failure names the file and why it was not read.
    QFETCH(int, status);
    QFETCH(int, error);
    QFETCH(QString, expected);
    modLoad::LoadResult result;
    result.Status = static_cast<LoadStatus>(status);
    result.Error = error;
    result.Path = QStringLiteral("/opt/Хоплет/Hoplet.dat");
    if (result.Status == LoadStatus::TooLarge) result.Size = modLoad::kMaxFileSize + 1;
    if (result.Status == LoadStatus::NoLayouts)
        result.Rejected.push_back({"Крест", 4, "строка 6 короче семи символов"});
    QCOMPARE(modLoad::FailureMessage(result), expected);
}

void tst_Layouts::warningMessageNamesEachSkippedLayout() {
    // Each skipped layout on its own line; names are shown as they are, never as placeholders.
    QCOMPARE(modLoad::WarningMessage(WithSkipped({})), QString());
    const QString longName(100, u'Ж');
    const std::vector<modLoad::Skipped> rejected{
        {"Имя", 12, "после заголовка меньше семи строк"},
        {"", 3, "строка 5 короче семи символов"},
        {"%1 и %2", 30, "недопустимый символ «x» в строке 31"},
        {longName, 40, "строка 41 короче семи символов"}};
    QCOMPARE(modLoad::WarningMessage(WithSkipped(rejected)),
             "Некоторые расстановки пропущены:\n"
             "«Имя» (строка 12): после заголовка меньше семи строк\n"
             "Без имени (строка 3): строка 5 короче семи символов\n"
             "«%1 и %2» (строка 30): недопустимый символ «x» в строке 31\n"
             "«" +
                 longName.left(60) + "…» (строка 40): строка 41 короче семи символов");

    std::vector<modLoad::Skipped> many(25, modLoad::Skipped{"Н", 1, "причина"});
    const QStringList lines = modLoad::WarningMessage(WithSkipped(many)).split(u'\n');
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines.last(), QStringLiteral("…и ещё 5."));
}

void tst_Layouts::loadFillsTableFromFile() {
    // A good file fills the table in file order, publishes the count and starts at layout 1.
    const QString path = WriteFile(m_dir.filePath("Hoplet.dat"),
                                   Utf8Lines(QStringList{"MAP:Первая"} + kFullCross +
                                             QStringList{"", "MAP:Вторая"} + kSmallCross));
    QVERIFY(!path.isEmpty());
    modLoad::State().CurMap = 5;

    const modLoad::LoadResult result = modLoad::LoadMaps(path);
    QCOMPARE(int(result.Status), int(LoadStatus::Loaded));
    QCOMPARE(result.Path, path);
    QVERIFY(result.Rejected.empty());
    QCOMPARE(modLoad::FailureMessage(result), QString());
    const modLoad::Table& table = modLoad::State();
    QCOMPARE(table.MapCount(), 2);
    QCOMPARE(NamesOf(table.Maps), (QStringList{"Первая", "Вторая"}));
    QCOMPARE(table.CurMap, 1);
    QCOMPARE(modLoad::Current().Name, QStringLiteral("Первая"));
    QCOMPARE(TextOfGrid(modLoad::Current().Cells), TextOfGrid(GridOf(kFullCross)));
}

void tst_Layouts::loadReplacesTheWholeTable() {
    // A load leaves exactly what the file holds: nothing of an earlier table survives it, and a
    // failed load leaves no layout behind to be played.
    const QString path = m_dir.filePath("Hoplet.dat");
    QVERIFY(!WriteFile(path, Utf8Lines(QStringList{"MAP:Первая"} + kFullCross +
                                       QStringList{"MAP:Вторая"} + kSmallCross))
                 .isEmpty());
    QCOMPARE(int(modLoad::LoadMaps(path).Status), int(LoadStatus::Loaded));
    modLoad::State().CurMap = 2;

    QVERIFY(!WriteFile(path, Utf8Lines(QStringList{"MAP:Другая"} + kSmallCross)).isEmpty());
    QCOMPARE(int(modLoad::LoadMaps(path).Status), int(LoadStatus::Loaded));
    QCOMPARE(modLoad::State().MapCount(), 1);
    QCOMPARE(modLoad::State().CurMap, 1);
    QCOMPARE(NamesOf(modLoad::State().Maps), QStringList{"Другая"});

    QVERIFY(QFile::remove(path));
    QCOMPARE(int(modLoad::LoadMaps(path).Status), int(LoadStatus::Missing));
    QCOMPARE(modLoad::State().MapCount(), 0);
    QVERIFY(modLoad::State().Maps.empty());
}

void tst_Layouts::loadFailureLeavesTableEmpty_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // a file with these bytes, unless null
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rejected");

    QTest::newRow("missing") << "Hoplet.dat" << QByteArray() << int(LoadStatus::Missing) << 0;
    QTest::newRow("directory named Hoplet.dat")
        << "dir/Hoplet.dat" << QByteArray() << int(LoadStatus::NotAFile) << 0;
    QTest::newRow("empty file") << "Hoplet.dat" << QByteArray("") << int(LoadStatus::NoLayouts)
                                << 0;
    QTest::newRow("no header") << "Hoplet.dat" << Utf8Lines(kFullCross)
                               << int(LoadStatus::NoLayouts) << 0;
    QTest::newRow("only faulty layouts")
        << "Hoplet.dat" << Utf8Lines({"MAP:А", "111", "MAP:Б"}) << int(LoadStatus::NoLayouts) << 2;
    QTest::newRow("NUL bytes") << "Hoplet.dat" << QByteArray(4096, '\0')
                               << int(LoadStatus::NoLayouts) << 0;
}

void tst_Layouts::loadFailureLeavesTableEmpty() {
    // A file that gives no layout is reported with its full path, and no table is used.
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(int, rejected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    if (name.startsWith("dir/")) QVERIFY(QDir(dir.path()).mkpath(name));
    if (!bytes.isNull()) {
        QVERIFY(!WriteFile(path, bytes).isEmpty());
    }

    // A relative path is reported as the full path looked for.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const modLoad::LoadResult result = modLoad::LoadMaps(name);
    QDir::setCurrent(before);

    QCOMPARE(int(result.Status), status);
    QCOMPARE(result.Path, path);
    QCOMPARE(int(result.Rejected.size()), rejected);
    QVERIFY(modLoad::FailureMessage(result).endsWith(path) || rejected > 0);
    QVERIFY(modLoad::FailureMessage(result).contains("\n" + path));
    QVERIFY(modLoad::State().Maps.empty());
    QCOMPARE(modLoad::State().MapCount(), 0);
}

void tst_Layouts::unreadableFileIsReported() {
    // A file that is there but may not be read is a read failure, not a missing file.
    if (geteuid() == 0) QSKIP("root reads every file whatever its mode");
    const QString path =
        WriteFile(m_dir.filePath("locked.dat"), Utf8Lines(QStringList{"MAP:Первая"} + kFullCross));
    QVERIFY(!path.isEmpty());
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    const modLoad::LoadResult result = modLoad::LoadMaps(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(int(result.Status), int(LoadStatus::Unreadable));
    QCOMPARE(result.Error, EACCES);
    QVERIFY(modLoad::FailureMessage(result).contains(QStringLiteral("(нет доступа)")));
    QVERIFY(modLoad::State().Maps.empty());
}

void tst_Layouts::mapsPathIsBesideExecutable() {
    // The kernel's own word for where this executable lies, links resolved.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QCOMPARE(modLoad::MapsPath(), QFileInfo(executable).absolutePath() + "/Hoplet.dat");
}

void tst_Layouts::olderEditorsFileLoads() {
    // A file saved by an older editor: Windows-1251, CR LF, commentary between the layouts.
    QString path = qEnvironmentVariable("HOPLET_FIXTURES") + "/cp1251-crlf.dat";
    if (!QFile::exists(path)) path = QFINDTESTDATA("fixtures/cp1251-crlf.dat");
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const modLoad::LoadResult result = modLoad::LoadMaps(path);
    QCOMPARE(int(result.Status), int(LoadStatus::Loaded));
    QCOMPARE(NamesOf(modLoad::State().Maps), (QStringList{"Классика", "Малый крест"}));
    QCOMPARE(SkippedOf(result.Rejected), QStringList{"Пробелы@24: строка 25 короче семи символов"});
    QCOMPARE(TextOfGrid(modLoad::State().Maps[1].Cells), TextOfGrid(GridOf(kSmallCross)));
}

void tst_Layouts::largeFilesLoadWhole_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("mapCount");
    QTest::addColumn<int>("nameLength");  // of the first layout

    // Nearly as much as is read: layouts, commentary and blank lines, a faulty layout in each
    // block.
    QByteArray block = "Комментарий к расстановке\r\n\r\nMAP: Классика\r\n" +
                       Utf8Lines(kFullCross, "\r\n") + "\r\n   \r\nMAP:Плохая\r\n111\r\n";
    const int blocks = int(modLoad::kMaxFileSize / block.size());
    QTest::newRow("16 MiB file") << block.repeated(blocks) << blocks << 8;

    const int tenMb = 10 * 1024 * 1024;
    QTest::newRow("one 10 MB line") << QByteArray(tenMb, '1') << 0 << 0;
    QTest::newRow("10 MB name") << "MAP:" + QByteArray(tenMb, 'x') + "\n" + Utf8Lines(kFullCross)
                                << 1 << tenMb;
    QTest::newRow("10 MB grid line")
        << "MAP:Длинная\n--111--" + QByteArray(tenMb, '1') + "\n" + Utf8Lines(kFullCross.mid(1))
        << 1 << 7;
    QTest::newRow("10 MB of NUL bytes") << QByteArray(tenMb, '\0') << 0 << 0;
    QTest::newRow("10 MB of line ends")
        << QByteArray(tenMb, '\r') + "MAP:Внизу\n" + Utf8Lines(kFullCross) << 1 << 5;
}

void tst_Layouts::largeFilesLoadWhole() {
    // Big and odd files load whole in one pass over their lines, or give no layout; never fail.
    QFETCH(QByteArray, bytes);
    QFETCH(int, mapCount);
    QFETCH(int, nameLength);

    const QString path = WriteFile(m_dir.filePath("big.dat"), bytes);
    QVERIFY(!path.isEmpty());
    bytes.clear();
    const modLoad::LoadResult result = modLoad::LoadMaps(path);
    QCOMPARE(int(result.Status), int(mapCount > 0 ? LoadStatus::Loaded : LoadStatus::NoLayouts));
    QCOMPARE(modLoad::State().MapCount(), mapCount);
    if (mapCount > 0) {
        QCOMPARE(modLoad::Current().Name.size(), nameLength);
        QCOMPARE(TextOfGrid(modLoad::Current().Cells), TextOfGrid(GridOf(kFullCross)));
    }
    QVERIFY(result.Rejected.size() <= modLoad::kMaxRejected);
}

namespace {

const QStringList kShipped =
    QStringList{"MAP:Первая"} + kFullCross + QStringList{"MAP:Вторая"} + kSmallCross;

/// A file of these bytes, made as large as `size` with NUL bytes after them when that is more.
QString WriteSized(const QString& path, const QByteArray& bytes, qint64 size) {
    if (WriteFile(path, bytes).isEmpty()) return {};
    if (size > bytes.size() && !QFile::resize(path, size)) return {};
    return path;
}

/// Something at `path` that is not a regular file: "fifo", "link to fifo", "device", "folder".
bool MakeNonRegular(const QString& kind, const QString& path) {
    if (kind == "fifo") return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == "link to fifo")
        return ::mkfifo(QFile::encodeName(path + ".fifo").constData(), 0600) == 0 &&
               QFile::link(path + ".fifo", path);
    // A reading of it would never end.
    if (kind == "device") return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == "folder") return QDir().mkpath(path);
    return false;
}

}  // namespace

void tst_Layouts::fileOverTheLimitIsRefused_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("status");
    QTest::newRow("exactly the limit") << modLoad::kMaxFileSize << int(LoadStatus::Loaded);
    QTest::newRow("one byte over") << modLoad::kMaxFileSize + 1 << int(LoadStatus::TooLarge);
}

void tst_Layouts::fileOverTheLimitIsRefused() {
    // A file over the limit is refused whole, with its size, before any of it is read.
    QFETCH(qint64, size);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString path = WriteSized(dir.filePath("Hoplet.dat"), Utf8Lines(kShipped) + "\n", size);
    QVERIFY(!path.isEmpty());
    const modLoad::LoadResult result = modLoad::LoadMaps(path, {});
    QCOMPARE(int(result.Status), status);
    QCOMPARE(result.Size, size);
    QCOMPARE(modLoad::State().MapCount(), status == int(LoadStatus::Loaded) ? 2 : 0);
}

void tst_Layouts::nonRegularFileIsRefusedWithoutWaiting_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"fifo", "link to fifo", "device", "folder"})
        QTest::newRow(kind) << kind;
}

void tst_Layouts::nonRegularFileIsRefusedWithoutWaiting() {
    // A FIFO would hold the open until a writer came, a device the reading for ever: either
    // file is refused at once with the message, as the shipped file and as the player's.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString shipped = dir.filePath("Hoplet.dat");
    QVERIFY(MakeNonRegular(kind, shipped));
    const modLoad::LoadResult refused = modLoad::LoadMaps(shipped, {});
    QCOMPARE(int(refused.Status), int(LoadStatus::NotAFile));
    QCOMPARE(modLoad::FailureMessage(refused),
             "Не удалось прочитать файл расстановок (это не обычный файл):\n" + shipped);
    QCOMPARE(modLoad::State().MapCount(), 0);

    const QString good = WriteFile(dir.filePath("good.dat"), Utf8Lines(kShipped));
    QVERIFY(!good.isEmpty());
    const modLoad::LoadResult result = modLoad::LoadMaps(good, shipped);
    QCOMPARE(int(result.Status), int(LoadStatus::Loaded));
    QCOMPARE(modLoad::State().MapCount(), 2);
    QVERIFY(result.Player.has_value());
    QCOMPARE(int(result.Player->Status), int(LoadStatus::NotAFile));
    QCOMPARE(modLoad::WarningMessage(result),
             "Некоторые расстановки пропущены:\n"
             "Не удалось прочитать файл расстановок (это не обычный файл):\n" +
                 shipped);
}

void tst_Layouts::playerLayoutsFollowTheShippedOnes() {
    // The player's layouts come after the shipped ones, each file read by its own encoding.
    QTemporaryDir dir;
    const QString shipped = WriteFile(dir.filePath("Hoplet.dat"), Utf8Lines(kShipped));
    const QString own =
        WriteFile(dir.filePath("own.dat"),
                  "Мои\r\nMAP: \xCA\xEB\xE0\xF1\xF1\xE8\xEA\xE0\r\n" + Utf8Lines(kCorners, "\r\n"));
    QVERIFY(!shipped.isEmpty() && !own.isEmpty());
    modLoad::State().CurMap = 3;
    const modLoad::LoadResult result = modLoad::LoadMaps(shipped, own);
    QCOMPARE(int(result.Status), int(LoadStatus::Loaded));
    QVERIFY(!result.Player.has_value());
    QCOMPARE(modLoad::WarningMessage(result), QString());
    QCOMPARE(modLoad::ReportLines(result), QStringList());
    const modLoad::Table& table = modLoad::State();
    QCOMPARE(NamesOf(table.Maps), (QStringList{"Первая", "Вторая", "Классика"}));
    QCOMPARE(table.MapCount(), 3);
    QCOMPARE(table.CurMap, 1);
    QCOMPARE(TextOfGrid(table.Maps[2].Cells), TextOfGrid(GridOf(kCorners)));
}

void tst_Layouts::playerFileFaultsAreNamedWithItsPath_data() {
    QTest::addColumn<QByteArray>("shipped");
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<qint64>("ownSize");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("warning");  // SHIPPED and OWN stand for the two paths

    const QByteArray shipped = Utf8Lines(kShipped);
    const QByteArray crooked = Utf8Lines({"MAP:Кривая", "111"});
    const QByteArray ownGood = Utf8Lines(QStringList{"MAP:Своя"} + kCorners) + "\n";
    QTest::newRow("a skipped layout among good ones")
        << shipped << ownGood + crooked << qint64(0) << QStringList{"Первая", "Вторая", "Своя"}
        << "Некоторые расстановки пропущены:\nВ файле OWN:\n"
           "«Кривая» (строка 9): строка 10 короче семи символов";
    QTest::newRow("skipped layouts in both files")
        << shipped + Utf8Lines({"", "MAP:Сломанная", "--000--"}) << ownGood + crooked << qint64(0)
        << QStringList{"Первая", "Вторая", "Своя"}
        << "Некоторые расстановки пропущены:\nВ файле SHIPPED:\n"
           "«Сломанная» (строка 17): после заголовка меньше семи строк\n\nВ файле OWN:\n"
           "«Кривая» (строка 9): строка 10 короче семи символов";
    QTest::newRow("only skipped layouts")
        << shipped << crooked << qint64(0) << QStringList{"Первая", "Вторая"}
        << "Некоторые расстановки пропущены:\n"
           "В файле расстановок нет ни одной правильной расстановки:\nOWN\n\n"
           "Неправильные расстановки:\n«Кривая» (строка 1): строка 2 короче семи символов";
    QTest::newRow("empty") << shipped << QByteArray("") << qint64(0)
                           << QStringList{"Первая", "Вторая"}
                           << "Некоторые расстановки пропущены:\n"
                              "В файле расстановок нет ни одной правильной расстановки:\nOWN";
    QTest::newRow("over the limit")
        << shipped << ownGood << modLoad::kMaxFileSize + 1 << QStringList{"Первая", "Вторая"}
        << "Некоторые расстановки пропущены:\n"
           "Не удалось прочитать файл расстановок (размер 16\u00A0777\u00A0217 байт больше "
           "предела в 16\u00A0777\u00A0216 байт):\nOWN";
}

void tst_Layouts::playerFileFaultsAreNamedWithItsPath() {
    // What the player's file could not give is named in the one warning, with the file's path;
    // the shipped layouts and the player's good ones are played all the same.
    QFETCH(QByteArray, shipped);
    QFETCH(QByteArray, own);
    QFETCH(qint64, ownSize);
    QFETCH(QStringList, names);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    const QString path = WriteFile(dir.filePath("Hoplet.dat"), shipped);
    QVERIFY(QDir(dir.path()).mkpath("Свои"));
    const QString playerPath = WriteSized(dir.filePath("Свои/Hoplet.dat"), own, ownSize);
    QVERIFY(!path.isEmpty() && !playerPath.isEmpty());

    const modLoad::LoadResult result = modLoad::LoadMaps(path, playerPath);
    QCOMPARE(int(result.Status), int(LoadStatus::Loaded));
    QCOMPARE(NamesOf(modLoad::State().Maps), names);
    QCOMPARE(modLoad::State().MapCount(), int(names.size()));
    QCOMPARE(modLoad::WarningMessage(result),
             QString(warning).replace("SHIPPED", path).replace("OWN", playerPath));
}

void tst_Layouts::absentPlayerFileChangesNothing_data() {
    QTest::addColumn<QString>("own");  // relative to a temporary folder; empty: no path at all
    QTest::newRow("no file") << "Hoplet.dat";
    QTest::newRow("no folder") << "Hoplet/Hoplet.dat";
    QTest::newRow("a dangling link") << "link.dat";
    QTest::newRow("no path") << "";
}

void tst_Layouts::absentPlayerFileChangesNothing() {
    // Without a file of the player's own the shipped layouts are all, and nothing is said.
    QFETCH(QString, own);
    QTemporaryDir dir;
    const QString shipped = WriteFile(dir.filePath("shipped.dat"), Utf8Lines(kShipped));
    QVERIFY(!shipped.isEmpty());
    QVERIFY(QFile::link(dir.filePath("nowhere.dat"), dir.filePath("link.dat")));
    const modLoad::LoadResult result =
        modLoad::LoadMaps(shipped, own.isEmpty() ? QString() : dir.filePath(own));
    QCOMPARE(int(result.Status), int(LoadStatus::Loaded));
    QVERIFY(!result.Player.has_value());
    QCOMPARE(modLoad::WarningMessage(result), QString());
    QCOMPARE(NamesOf(modLoad::State().Maps), (QStringList{"Первая", "Вторая"}));
}

void tst_Layouts::playerFileNeverStandsInForTheShippedOne_data() {
    QTest::addColumn<QByteArray>("shipped");  // null: no shipped file
    QTest::addColumn<bool>("buildFolder");    // the game runs from a build folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("whatToDo");  // the message's last line; %1 is the folder
    const QString reinstall = QStringLiteral(
        "Этот файл входит в игру: установите её заново (пакет hoplet), и он будет на месте.");
    QTest::newRow("shipped file missing")
        << QByteArray() << false << int(LoadStatus::Missing) << reinstall;
    QTest::newRow("shipped file empty")
        << QByteArray("") << false << int(LoadStatus::NoLayouts) << reinstall;
    QTest::newRow("shipped file without a sound layout")
        << Utf8Lines({"MAP:Кривая", "111"}) << false << int(LoadStatus::NoLayouts) << reinstall;
    QTest::newRow("shipped file missing from a build folder")
        << QByteArray() << true << int(LoadStatus::Missing)
        << QStringLiteral(
               "Игра запущена из папки сборки: соберите её снова (cmake --build %1), "
               "и файл будет на месте.");
    // The build copies the file again only when it is missing or its source changed.
    QTest::newRow("shipped file spoilt in a build folder")
        << QByteArray("") << true << int(LoadStatus::NoLayouts)
        << QStringLiteral(
               "Игра запущена из папки сборки: удалите этот файл и соберите игру "
               "снова (cmake --build %1), и он будет на месте.");
}

void tst_Layouts::playerFileNeverStandsInForTheShippedOne() {
    // The shipped file is required: good layouts of the player's own do not make up for it,
    // and the player is told how to get it back, as fits where the game runs from.
    QFETCH(QByteArray, shipped);
    QFETCH(bool, buildFolder);
    QFETCH(int, status);
    QFETCH(QString, whatToDo);
    QTemporaryDir dir;
    const QString path = dir.filePath("Hoplet.dat");
    if (!shipped.isNull()) QVERIFY(!WriteFile(path, shipped).isEmpty());
    if (buildFolder) QVERIFY(!WriteFile(dir.filePath("CMakeCache.txt"), "# CMake\n").isEmpty());
    const QString own = WriteFile(dir.filePath("own.dat"), Utf8Lines(kShipped));
    QVERIFY(!own.isEmpty());
    const modLoad::LoadResult result = modLoad::LoadMaps(path, own);
    QCOMPARE(int(result.Status), status);
    QVERIFY(!result.Player.has_value());
    QVERIFY(modLoad::FailureMessage(result).contains("\n" + path));
    QCOMPARE(modLoad::ShippedFailureMessage(result),
             modLoad::FailureMessage(result) + "\n\n" + whatToDo.arg(dir.path()));
    QCOMPARE(modLoad::State().MapCount(), 0);
    QVERIFY(modLoad::State().Maps.empty());
}

void tst_Layouts::playerFileIsInTheDataFolder() {
    // $XDG_DATA_HOME/Hoplet/Hoplet.dat, by default under ~/.local/share.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/данные");
    const QString set = modLoad::PlayerMapsPath();
    qunsetenv("XDG_DATA_HOME");
    const QString unset = modLoad::PlayerMapsPath();
    qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(set, QStringLiteral("/srv/данные/Hoplet/Hoplet.dat"));
    QCOMPARE(unset, QDir::homePath() + "/.local/share/Hoplet/Hoplet.dat");
}

void tst_Layouts::reportLinesNameEachSkippedLayout() {
    // One terminal line per skipped layout and per file that failed, each led by its path.
    modLoad::LoadResult result;
    result.Status = LoadStatus::NoLayouts;
    result.Path = QStringLiteral("/opt/Хоплет/Hoplet.dat");
    result.Rejected = {{"Имя", 12, "после заголовка меньше семи строк"},
                       {"", 3, "строка 5 короче семи символов"},
                       {"%1", 7, "строка 8 короче семи символов"}};
    modLoad::FileLoad own;
    own.Status = LoadStatus::NotAFile;
    own.Path = QStringLiteral("/home/игрок/.local/share/Hoplet/Hoplet.dat");
    result.Player = own;
    QStringList expected;
    expected << "/opt/Хоплет/Hoplet.dat: нет ни одной правильной расстановки"
             << "/opt/Хоплет/Hoplet.dat:12: пропущена расстановка «Имя»: после заголовка меньше "
                "семи строк";
    expected << "/opt/Хоплет/Hoplet.dat:3: пропущена расстановка без имени: строка 5 короче семи "
                "символов";
    expected << "/opt/Хоплет/Hoplet.dat:7: пропущена расстановка «%1»: строка 8 короче семи "
                "символов";
    expected << "/home/игрок/.local/share/Hoplet/Hoplet.dat: Не удалось прочитать файл "
                "расстановок (это не обычный файл)";
    QCOMPARE(modLoad::ReportLines(result), expected);

    // Past the listed ones, the last line says that more went unnamed.
    result.Player.reset();
    result.Rejected.assign(modLoad::kMaxRejected, modLoad::Skipped{"Н", 1, "причина"});
    const QStringList lines = modLoad::ReportLines(result);
    QCOMPARE(lines.size(), qsizetype(modLoad::kMaxRejected) + 2);
    QCOMPARE(
        lines.last(),
        QStringLiteral("/opt/Хоплет/Hoplet.dat: дальнейшие пропущенные расстановки не названы"));
}

QTEST_GUILESS_MAIN(tst_Layouts)
#include "tst_Layouts.moc"

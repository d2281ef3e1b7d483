// The layouts file that ships with the game: read whole, classic cross first, Russian names,
// every layout winnable under the centre rule, proved by a search that plays on the rules core,
// and the list running from easy to hard by a measure that search gives.
#include <QFile>
#include <QTest>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "board/Board.h"
#include "layouts/modLoad.h"
#include "tests/BoardText.h"

namespace {

QByteArray ShippedBytes() {
    const QString root = qEnvironmentVariable("HOPLET_SOURCE_DIR");
    if (root.isEmpty()) return {};
    QFile file(root + QStringLiteral("/assets/Hoplet.dat"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

struct Jump {
    int16_t From;
    int16_t Over;
    int16_t To;
};

/// Every jump the cross allows: each of the 38 lines of three, in both directions.
std::vector<Jump> AllJumps() {
    std::vector<Jump> jumps;
    for (int from = 0; from < board::kCellCount; ++from) {
        if (!board::IsPlayable(from)) continue;
        for (const auto& [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            const int r = board::Row(from) + 2 * dr, c = board::Col(from) + 2 * dc;
            if (r < 0 || r >= board::kSide || c < 0 || c >= board::kSide) continue;
            const int to = board::CellIndex(r, c);
            if (!board::IsPlayable(to)) continue;
            jumps.push_back({static_cast<int16_t>(from), static_cast<int16_t>((from + to) / 2),
                             static_cast<int16_t>(to)});
        }
    }
    return jumps;
}

uint64_t Bit(int cell) {
    return uint64_t{1} << cell;
}

/// The seven turns and mirror images of the square other than itself, as one flat table: for
/// each, the image of every pattern of one row's marbles, so that a position turns in seven
/// lookups. Flat and read through a pointer, as the sanitizer build runs it unoptimised.
constexpr std::size_t kRowPatterns = 128;
using RowImages = std::array<uint64_t, 7 * board::kSide * kRowPatterns>;

RowImages MakeRowImages() {
    RowImages images{};
    const int e = board::kSide - 1;
    for (int s = 0; s < 7; ++s)
        for (int r = 0; r < board::kSide; ++r)
            for (int c = 0; c < board::kSide; ++c) {
                const std::array<std::pair<int, int>, 7> to{{{c, e - r},
                                                             {e - r, e - c},
                                                             {e - c, r},
                                                             {r, e - c},
                                                             {e - r, c},
                                                             {c, r},
                                                             {e - c, e - r}}};
                const uint64_t image = Bit(board::CellIndex(
                    to[static_cast<std::size_t>(s)].first, to[static_cast<std::size_t>(s)].second));
                for (std::size_t bits = 0; bits < kRowPatterns; ++bits)
                    if ((bits & (std::size_t{1} << c)) != 0)
                        images[(static_cast<std::size_t>(s) * board::kSide +
                                static_cast<std::size_t>(r)) *
                                   kRowPatterns +
                               bits] |= image;
            }
    return images;
}

/// One name for a position and its seven images: the centre, the one goal, is where it was, so
/// a position wins exactly when its image does.
uint64_t Canonical(uint64_t marbles) {
    static const RowImages kImages = MakeRowImages();
    uint64_t best = marbles;
    const uint64_t* table = kImages.data();
    for (int s = 0; s < 7; ++s) {
        uint64_t image = 0;
        for (std::size_t r = 0; r < board::kSide; ++r, table += kRowPatterns)
            image |= table[(marbles >> (r * board::kSide)) & (kRowPatterns - 1)];
        best = std::min(best, image);
    }
    return best;
}

/// The positions known to be dead ends: a set of 49-bit masks in one flat table, as the search
/// asks it about every jump it considers.
class DeadEndSet {
public:
    bool contains(uint64_t key) const { return m_slots[Slot(key)] == key; }
    void insert(uint64_t key) {
        if (2 * (m_count + 1) > m_slots.size()) Grow();
        uint64_t& slot = m_slots[Slot(key)];
        if (slot == key) return;
        slot = key;
        ++m_count;
    }
    std::size_t size() const { return m_count; }

private:
    static constexpr uint64_t kFree = ~uint64_t{0};  // no mask of 49 cells
    std::size_t Slot(uint64_t key) const {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15U) >> 20) & mask;
        while (m_slots[i] != kFree && m_slots[i] != key) i = (i + 1) & mask;
        return i;
    }
    void Grow() {
        std::vector<uint64_t> old(2 * m_slots.size(), kFree);
        old.swap(m_slots);
        m_count = 0;
        for (const uint64_t key : old)
            if (key != kFree) insert(key);
    }

    std::vector<uint64_t> m_slots = std::vector<uint64_t>(1024, kFree);
    std::size_t m_count = 0;
};

uint64_t MaskOf(const board::Grid& cells) {
    uint64_t mask = 0;
    for (int i = 0; i < board::kCellCount; ++i)
        if (board::IsPlayable(i) &&
            cells[static_cast<std::size_t>(board::Col(i))][static_cast<std::size_t>(board::Row(i))])
            mask |= Bit(i);
    return mask;
}

/// Depth-first search for a win, made move by move on a real board through the same calls the
/// window makes (a drag, then a drop on the hole) and taken back with undo. A bitmask mirror of
/// the marbles, named up to the board's symmetry, keys the memo of positions from which no win
/// can be reached. Jumps are tried in one fixed order (starting cells in reading order, then up,
/// down, left, right), so the work a search does is a repeatable measure of how narrow the way
/// to a win is.
class WinSearch {
public:
    explicit WinSearch(const board::Grid& cells) {
        m_board.NewGame(cells);
        m_marbles = MaskOfBoard();
    }

    /// True when some sequence of moves ends in the core's own "won".
    bool Run() { return Search(Canonical(m_marbles)); }
    /// A fault of the core seen on the way: a legal jump refused, or the board and the mirror
    /// parted. Empty when none.
    const QString& Fault() const { return m_fault; }
    /// The winning moves found, in the order played.
    const std::vector<Jump>& Path() const { return m_path; }
    /// Positions searched (each once, up to symmetry), and those of them found to be dead ends.
    std::size_t Visited() const { return m_visited; }
    std::size_t DeadEnds() const { return m_failed.size(); }
    const board::Board& Played() const { return m_board; }

private:
    uint64_t MaskOfBoard() const {
        uint64_t mask = 0;
        for (int i = 0; i < board::kCellCount; ++i)
            if (m_board.Marble(i)) mask |= Bit(i);
        return mask;
    }

    /// Searches on from the board's position, whose name up to symmetry is `key`.
    bool Search(uint64_t key) {
        if (!m_fault.isEmpty()) return false;
        if (MaskOfBoard() != m_marbles) {
            m_fault = QStringLiteral("the board no longer matches the moves made on it");
            return false;
        }
        if (m_failed.contains(key)) return false;
        ++m_visited;
        for (const Jump& j : kJumps) {
            if ((m_marbles & Bit(j.From)) == 0 || (m_marbles & Bit(j.Over)) == 0 ||
                (m_marbles & Bit(j.To)) != 0)
                continue;
            // A jump into a known dead end is not played: most jumps of a long search are.
            const uint64_t next = Canonical(m_marbles ^ (Bit(j.From) | Bit(j.Over) | Bit(j.To)));
            if (m_failed.contains(next)) continue;
            const board::Outcome outcome = m_board.DropOnHole(j.From, j.To, board::EndRules{});
            if (outcome == board::Outcome::PutBack) {
                m_fault = QStringLiteral("legal jump %1 -> %2 put back").arg(j.From).arg(j.To);
                return false;
            }
            m_marbles ^= Bit(j.From) | Bit(j.Over) | Bit(j.To);
            m_path.push_back(j);
            if (outcome == board::Outcome::Won) return true;
            if (Search(next)) return true;
            if (!m_fault.isEmpty()) return false;
            m_path.pop_back();
            m_marbles ^= Bit(j.From) | Bit(j.Over) | Bit(j.To);
            if (!m_board.UndoMove()) {
                m_fault = QStringLiteral("undo refused after a move");
                return false;
            }
        }
        m_failed.insert(key);
        return false;
    }

    static inline const std::vector<Jump> kJumps = AllJumps();
    board::Board m_board;
    uint64_t m_marbles = 0;
    DeadEndSet m_failed;
    std::vector<Jump> m_path;
    std::size_t m_visited = 0;
    QString m_fault;
};

/// What the search of one layout found, kept so that each layout is searched once per run.
struct Solved {
    bool Won = false;
    QString Fault;
    int PathLength = 0;
    int MarblesLeft = 0;
    bool CentreTaken = false;
    int MoveNo = 0;
    int Marbles = 0;
    std::size_t Visited = 0;
    std::size_t DeadEnds = 0;

    /// How hard a layout is: first its marbles (each one more move to find), then the share of
    /// the positions searched that turned out to be dead ends.
    double DeadEndShare() const {
        return Visited == 0 ? 0.0 : static_cast<double>(DeadEnds) / static_cast<double>(Visited);
    }
    friend bool operator<(const Solved& a, const Solved& b) {
        return std::tuple(a.Marbles, a.DeadEndShare()) < std::tuple(b.Marbles, b.DeadEndShare());
    }
};

Solved Solve(const board::Grid& cells) {
    WinSearch search(cells);
    Solved s;
    s.Won = search.Run();
    s.Fault = search.Fault();
    s.PathLength = static_cast<int>(search.Path().size());
    s.MarblesLeft = search.Played().CountMarbles();
    s.CentreTaken = search.Played().Marble(board::kCentre);
    s.MoveNo = search.Played().MoveNo();
    s.Marbles = std::popcount(MaskOf(cells));
    s.Visited = search.Visited();
    s.DeadEnds = search.DeadEnds();
    return s;
}

}  // namespace

class tst_ShippedLayouts : public QObject {
    Q_OBJECT

private:
    modLoad::ParseResult m_parsed;
    std::map<std::size_t, Solved> m_solved;

    const Solved& SolvedLayout(std::size_t index) {
        auto found = m_solved.find(index);
        if (found == m_solved.end())
            found = m_solved.emplace(index, Solve(m_parsed.Maps[index].Cells)).first;
        return found->second;
    }

private Q_SLOTS:
    void initTestCase() {
        const QByteArray bytes = ShippedBytes();
        QVERIFY2(!bytes.isEmpty(), "the shipped layouts file was not found or is empty");
        m_parsed = modLoad::ParseMaps(bytes);
    }

    void shippedFileLosesNoLayout() {
        // A slip in the shipped file would leave a layout out at every start, with a warning.
        for (const modLoad::Skipped& s : m_parsed.Rejected)
            qWarning("skipped at line %d: %s", s.FileLine, qPrintable(s.Reason));
        QVERIFY(m_parsed.Rejected.empty());
        QVERIFY2(m_parsed.Maps.size() >= 40, "the game ships at least forty layouts");
    }

    void shippedFileIsPlainUtf8() {
        // Any editor reads it the same way: no byte-order mark, no carriage returns, valid UTF-8.
        const QByteArray bytes = ShippedBytes();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(bytes.endsWith('\n'));
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    }

    void firstLayoutIsTheClassicCross() {
        // The game starts from layout 1: the full cross with only the centre empty.
        QVERIFY(!m_parsed.Maps.empty());
        QVERIFY(m_parsed.Maps.front().Cells == testing::GridOf(testing::kFullCross));
    }

    void namesAreDistinctRussianWords() {
        // The chooser lists the names: each must be there, readable in Russian, and unique.
        QStringList seen;
        for (const modLoad::MapRec& map : m_parsed.Maps) {
            QVERIFY2(!map.Name.isEmpty(), "a layout without a name");
            bool anyLetter = false;
            for (const QChar c : map.Name) {
                if (!c.isLetter()) continue;
                anyLetter = true;
                QVERIFY2(c.script() == QChar::Script_Cyrillic, qPrintable(map.Name));
            }
            QVERIFY2(anyLetter, qPrintable(map.Name));
            QVERIFY2(!seen.contains(map.Name), qPrintable(map.Name));
            seen << map.Name;
        }
    }

    void everyLayoutCanBeWon_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < m_parsed.Maps.size(); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(i + 1).arg(m_parsed.Maps[i].Name)))
                << static_cast<int>(i);
    }

    void everyLayoutCanBeWon() {
        // A shipped layout that cannot end with one marble in the centre can never be won under
        // the default rule, and the player would not know.
        QFETCH(int, index);
        const board::Grid& cells = m_parsed.Maps[static_cast<std::size_t>(index)].Cells;
        for (int x = 0; x < board::kSide; ++x)
            for (int y = 0; y < board::kSide; ++y)
                QVERIFY2(!cells[x][y] || board::IsPlayable(board::CellIndex(y, x)),
                         "a marble off the cross is drawn in the preview but never played");
        const Solved& solved = SolvedLayout(static_cast<std::size_t>(index));
        QVERIFY2(solved.Fault.isEmpty(), qPrintable(solved.Fault));
        QVERIFY2(solved.Won, "no sequence of moves ends with one marble in the centre");
        QCOMPARE(solved.MarblesLeft, 1);
        QVERIFY(solved.CentreTaken);
        QCOMPARE(solved.MoveNo, solved.PathLength);
    }

    void layoutsRunFromEasyToHard() {
        // The list is a course: after the classic full board, each layout is at least as hard as
        // the one before it, by marbles and then by the search's share of dead ends.
        QVERIFY(!m_parsed.Maps.empty());
        QStringList misplaced;
        for (std::size_t i = 0; i < m_parsed.Maps.size(); ++i) {
            const Solved& s = SolvedLayout(i);
            qInfo("%3zu %-20s marbles %2d, dead ends %.4f (%zu of %zu positions)", i + 1,
                  qPrintable(m_parsed.Maps[i].Name), s.Marbles, s.DeadEndShare(), s.DeadEnds,
                  s.Visited);
            if (i >= 2 && s < SolvedLayout(i - 1))
                misplaced << QStringLiteral("%1 before %2")
                                 .arg(m_parsed.Maps[i - 1].Name, m_parsed.Maps[i].Name);
        }
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(QStringLiteral("; "))));
    }

    void noLayoutRepeatsAnother() {
        // A turned or mirrored copy of a layout, or one that is another after a jump, would be
        // the same game twice in the list.
        std::map<uint64_t, QString> seen;
        for (const modLoad::MapRec& map : m_parsed.Maps) {
            const uint64_t start = MaskOf(map.Cells);
            const auto [at, fresh] = seen.emplace(Canonical(start), map.Name);
            if (!fresh) QFAIL(qPrintable(map.Name + QStringLiteral(" repeats ") + at->second));
        }
        for (const modLoad::MapRec& map : m_parsed.Maps) {
            const uint64_t start = MaskOf(map.Cells);
            for (const Jump& j : AllJumps()) {
                if ((start & Bit(j.From)) == 0 || (start & Bit(j.Over)) == 0 ||
                    (start & Bit(j.To)) != 0)
                    continue;
                const auto found =
                    seen.find(Canonical(start ^ (Bit(j.From) | Bit(j.Over) | Bit(j.To))));
                if (found != seen.end())
                    QFAIL(qPrintable(found->second + QStringLiteral(" is ") + map.Name +
                                     QStringLiteral(" after one jump")));
            }
        }
    }

    void turnedAndMirroredPositionsShareOneName_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("three marbles, no symmetry") << QStringList{
            "--110--", "--000--", "0000001", "0001000", "0000000", "--000--", "--000--"};
        QTest::newRow("an arm and a corner") << QStringList{
            "--000--", "--000--", "1100000", "0000000", "0000000", "--011--", "--001--"};
        QTest::newRow("the full board less two") << QStringList{
            "--101--", "--111--", "1111111", "1110111", "1111110", "--111--", "--111--"};
    }

    void turnedAndMirroredPositionsShareOneName() {
        // The memo of dead ends is keyed by one name for a position's eight images: the least of
        // their masks, here with the images drawn by turning and mirroring the text lines.
        QFETCH(QStringList, lines);
        const auto turn = [](const QStringList& from) {  // a quarter turn, clockwise
            QStringList turned(board::kSide, QString(board::kSide, u'0'));
            for (int r = 0; r < board::kSide; ++r)
                for (int c = 0; c < board::kSide; ++c) turned[c][board::kSide - 1 - r] = from[r][c];
            return turned;
        };
        const auto mirror = [](QStringList from) {
            for (QString& line : from) std::reverse(line.begin(), line.end());
            return from;
        };
        std::vector<uint64_t> images;
        QStringList image = lines;
        for (int turns = 0; turns < 4; ++turns, image = turn(image)) {
            images.push_back(MaskOf(testing::GridOf(image)));
            images.push_back(MaskOf(testing::GridOf(mirror(image))));
        }
        const uint64_t least = *std::min_element(images.begin(), images.end());
        for (const uint64_t mask : images) QCOMPARE(Canonical(mask), least);
    }

    void searchFindsNoWinWhereThereIsNone_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("lone marble off centre") << QStringList{
            "--000--", "--000--", "0000000", "0000000", "0000000", "--000--", "--010--"};
        QTest::newRow("two marbles apart") << QStringList{
            "--000--", "--000--", "1000000", "0000000", "0000001", "--000--", "--000--"};
        QTest::newRow("one marble left, off centre") << QStringList{
            "--000--", "--000--", "0000000", "0000011", "0000000", "--000--", "--000--"};
        QTest::newRow("full board, no jump") << QStringList{
            "--111--", "--111--", "1111111", "1111111", "1111111", "--111--", "--111--"};
    }

    void searchFindsNoWinWhereThereIsNone() {
        // The proof above means something only if the search can also say "no".
        QFETCH(QStringList, lines);
        WinSearch search(testing::GridOf(lines));
        QVERIFY(!search.Run());
        QVERIFY2(search.Fault().isEmpty(), qPrintable(search.Fault()));
        QCOMPARE(search.Played().MoveNo(), int16_t{0});
        QCOMPARE(testing::TextOf(search.Played()).join(u'|').replace(u'-', u'0'),
                 lines.join(u'|').replace(u'-', u'0'));
    }
};

QTEST_GUILESS_MAIN(tst_ShippedLayouts)
#include "tst_ShippedLayouts.moc"

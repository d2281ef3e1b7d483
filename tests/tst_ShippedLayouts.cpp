// The layouts file that ships with the game: read whole, classic cross first, Russian names,
// every layout winnable under the centre rule (proved by a search that plays on the rules core),
// each one's origin told truly, no layout a few jumps into another, and the list running from
// easy to hard by the chance that random play wins, the figure each layout's comment states.
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "board/Board.h"
#include "layouts/modLoad.h"
#include "tests/BoardText.h"
#include "tools/RandomPlay.h"

namespace {

QByteArray ShippedBytes() {
    const QString root = qEnvironmentVariable("HOPLET_SOURCE_DIR");
    if (root.isEmpty()) return {};
    QFile file(root + QStringLiteral("/assets/Hoplet.dat"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

/// The layouts whose odds this run works out: those that reach at most this many positions, so
/// that the test stays quick even in the sanitizer build. HOPLET_ODDS_POSITIONS raises it; 0
/// takes every layout, the full board's 23 million positions among them.
std::size_t PositionLimit() {
    bool ok = false;
    const qulonglong limit = qEnvironmentVariable("HOPLET_ODDS_POSITIONS").toULongLong(&ok);
    if (!ok) return 300'000;
    return limit == 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(limit);
}

/// The problems of the collection that the file credits, as that collection draws them: the
/// independent record against which a credit is checked.
const std::map<QString, QStringList>& CollectionGrids() {
    static const std::map<QString, QStringList> kGrids{
        {QStringLiteral("Solitari clàssic"),
         {"--111--", "--111--", "1111111", "1110111", "1111111", "--111--", "--111--"}},
        {QStringLiteral("Solitari: creu petita"),
         {"--000--", "--010--", "0011100", "0001000", "0001000", "--000--", "--000--"}},
        {QStringLiteral("Solitari: creu gran"),
         {"--000--", "--010--", "0001000", "0111110", "0001000", "--010--", "--000--"}},
        {QStringLiteral("Solitari superior"),
         {"--111--", "--111--", "0011100", "0010100", "0000000", "--000--", "--000--"}},
        {QStringLiteral("Solitari piràmide 15"),
         {"--000--", "--010--", "0011100", "0111110", "1111111", "--000--", "--000--"}},
        {QStringLiteral("Solitari fletxa-1"),
         {"--010--", "--111--", "0111110", "0001000", "0001000", "--111--", "--111--"}},
        {QStringLiteral("Solitari classic diamant"),
         {"--010--", "--111--", "0111110", "1110111", "0111110", "--111--", "--010--"}},
        {QStringLiteral("Solitari: problema casa"),
         {"--111--", "--111--", "0011100", "0001000", "0000000", "--000--", "--000--"}},
        {QStringLiteral("Solitari clàssic- Pentagon"),
         {"--010--", "--111--", "0111110", "1111111", "0111110", "--111--", "--000--"}},
        {QStringLiteral("Solitari inferior"),
         {"--000--", "--000--", "1100011", "1110111", "1111111", "--111--", "--111--"}},
        {QStringLiteral("Solitari clàssic-rectangle central"),
         {"--000--", "--111--", "1111111", "1110111", "1111111", "--111--", "--000--"}},
        {QStringLiteral("Solitari clàssic piràmide 9- bis"),
         {"--000--", "--000--", "0001000", "0011100", "0111110", "--000--", "--000--"}},
        {QStringLiteral("Solitari clàssic-problema 24"),
         {"--000--", "--000--", "0011100", "0111110", "0011100", "--000--", "--000--"}},
        {QStringLiteral("Solitari: rombe"),
         {"--000--", "--010--", "0011100", "0110110", "0011100", "--010--", "--000--"}},
        {QStringLiteral("Solitari classic - 35"),
         {"--000--", "--010--", "0111110", "0001000", "0111110", "--010--", "--000--"}},
        {QStringLiteral("Solitari clàssic-problema 3"),
         {"--010--", "--010--", "0011100", "1110111", "0011100", "--010--", "--010--"}},
        {QStringLiteral("Solitari clàssic- cúpula 1"),
         {"--010--", "--010--", "0011100", "0111110", "0011100", "--010--", "--111--"}},
        {QStringLiteral("Solitari clàssic-quadrat central"),
         {"--000--", "--111--", "0111110", "0110110", "0111110", "--111--", "--000--"}},
        {QStringLiteral("Solitari clàssic-central"),
         {"--111--", "--111--", "0011100", "0010100", "0011100", "--111--", "--111--"}},
        {QStringLiteral("Solitari clàssic-4 forquilles"),
         {"--101--", "--111--", "1101011", "0111110", "1101011", "--111--", "--101--"}},
        {QStringLiteral("Solitari clàssic- 46"),
         {"--111--", "--111--", "0111110", "1110111", "0111110", "--111--", "--111--"}},
        {QStringLiteral("Solitari clàssic- Simetria 9"),
         {"--101--", "--111--", "1111111", "0110110", "1111111", "--111--", "--101--"}},
    };
    return kGrids;
}

/// A layout's header and the comment just above it: the last paragraph of comment lines before
/// the header, the "#" and the line breaks taken out, so that a phrase reads whole wherever the
/// lines were wrapped.
struct Commented {
    QString Name;
    QString Comment;
};

std::vector<Commented> CommentsOf(const QByteArray& bytes) {
    std::vector<Commented> layouts;
    QStringList paragraph;
    bool closed = false;  // a blank line since the paragraph's last line
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) {
            closed = true;
        } else if (line.startsWith(u'#')) {
            if (closed) paragraph.clear();
            closed = false;
            paragraph << line.mid(1).trimmed();
        } else {
            if (line.first(std::min<qsizetype>(4, line.size())).toUpper() == QStringLiteral("MAP:"))
                layouts.push_back({line.mid(4).trimmed(), paragraph.join(u' ')});
            paragraph.clear();
            closed = false;
        }
    }
    return layouts;
}

/// The problem a comment credits, in the collection's own words; empty when it credits none.
QString CreditOf(const QString& comment) {
    static const QRegularExpression kCredit(QStringLiteral("peg-solitaire 2\\.2[^«]*«([^»]+)»"));
    return kCredit.match(comment).captured(1);
}

/// The odds a comment states, as the N of "one game in N"; nothing when it states none.
std::optional<double> StatedOneIn(const QString& comment) {
    static const QRegularExpression kOdds(
        QStringLiteral("Ходы наугад выигрывают одну партию из ([0-9][0-9 ]*(,[0-9]+)?)\\."));
    const QRegularExpressionMatch m = kOdds.match(comment);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).remove(u' ').replace(u',', u'.').toDouble();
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

const std::vector<Jump>& Jumps() {
    static const std::vector<Jump> kJumps = AllJumps();
    return kJumps;
}

uint64_t Bit(int cell) {
    return uint64_t{1} << cell;
}

bool CanJump(uint64_t marbles, const Jump& j) {
    return (marbles & Bit(j.From)) != 0 && (marbles & Bit(j.Over)) != 0 &&
           (marbles & Bit(j.To)) == 0;
}

uint64_t Jumped(uint64_t marbles, const Jump& j) {
    return marbles ^ (Bit(j.From) | Bit(j.Over) | Bit(j.To));
}

/// The positions, each named up to turning and mirroring, that a position reaches in exactly
/// 0, 1, ... `jumps` jumps.
std::vector<std::set<uint64_t>> Reach(uint64_t start, int jumps) {
    std::vector<std::set<uint64_t>> rings{{RandomPlay::Canonical(start)}};
    for (int k = 0; k < jumps; ++k) {
        std::set<uint64_t> next;
        for (const uint64_t p : rings.back())
            for (const Jump& j : Jumps())
                if (CanJump(p, j)) next.insert(RandomPlay::Canonical(Jumped(p, j)));
        rings.push_back(std::move(next));
    }
    return rings;
}

/// The chance that random play wins, the slow way: every game played out on the rules core
/// through the window's own calls, with neither memo nor symmetry.
double PlayedOdds(board::Board& b, QString& fault) {
    std::vector<const Jump*> legal;
    for (const Jump& j : Jumps())
        if (b.Marble(j.From) && b.Marble(j.Over) && !b.Marble(j.To)) legal.push_back(&j);
    if (legal.empty()) return b.CountMarbles() == 1 && b.Marble(board::kCentre) ? 1.0 : 0.0;
    double sum = 0;
    for (const Jump* j : legal) {
        const board::Outcome outcome = b.DropOnHole(j->From, j->To, board::EndRules{});
        if (outcome == board::Outcome::PutBack)
            fault = QStringLiteral("legal jump %1 -> %2 put back").arg(j->From).arg(j->To);
        if (!fault.isEmpty()) return 0;
        sum += outcome == board::Outcome::Won ? 1.0 : PlayedOdds(b, fault);
        if (!b.UndoMove()) fault = QStringLiteral("undo refused after a move");
    }
    return sum / static_cast<double>(legal.size());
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

/// Depth-first search for a win, made move by move on a real board through the same calls the
/// window makes (a drag, then a drop on the hole) and taken back with undo. A bitmask mirror of
/// the marbles, named up to the board's symmetry, keys the memo of positions from which no win
/// can be reached.
class WinSearch {
public:
    explicit WinSearch(const board::Grid& cells) {
        m_board.NewGame(cells);
        m_marbles = MaskOfBoard();
    }

    /// True when some sequence of moves ends in the core's own "won".
    bool Run() { return Search(RandomPlay::Canonical(m_marbles)); }
    /// A fault of the core seen on the way: a legal jump refused, or the board and the mirror
    /// parted. Empty when none.
    const QString& Fault() const { return m_fault; }
    /// The winning moves found, in the order played.
    const std::vector<Jump>& Path() const { return m_path; }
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
        for (const Jump& j : Jumps()) {
            if (!CanJump(m_marbles, j)) continue;
            // A jump into a known dead end is not played: most jumps of a long search are.
            const uint64_t next = RandomPlay::Canonical(Jumped(m_marbles, j));
            if (m_failed.contains(next)) continue;
            const board::Outcome outcome = m_board.DropOnHole(j.From, j.To, board::EndRules{});
            if (outcome == board::Outcome::PutBack) {
                m_fault = QStringLiteral("legal jump %1 -> %2 put back").arg(j.From).arg(j.To);
                return false;
            }
            m_marbles = Jumped(m_marbles, j);
            m_path.push_back(j);
            if (outcome == board::Outcome::Won) return true;
            if (Search(next)) return true;
            if (!m_fault.isEmpty()) return false;
            m_path.pop_back();
            m_marbles = Jumped(m_marbles, j);
            if (!m_board.UndoMove()) {
                m_fault = QStringLiteral("undo refused after a move");
                return false;
            }
        }
        m_failed.insert(key);
        return false;
    }

    board::Board m_board;
    uint64_t m_marbles = 0;
    DeadEndSet m_failed;
    std::vector<Jump> m_path;
    QString m_fault;
};

/// What the search of one layout found.
struct Solved {
    bool Won = false;
    QString Fault;
    int PathLength = 0;
    int MarblesLeft = 0;
    bool CentreTaken = false;
    int MoveNo = 0;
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
    return s;
}

QStringList LinesOf(const QString& joined) {
    return joined.split(u'|');
}

}  // namespace

class tst_ShippedLayouts : public QObject {
    Q_OBJECT

private:
    modLoad::ParseResult m_parsed;
    std::vector<Commented> m_comments;
    std::map<std::size_t, std::optional<RandomPlay::Odds>> m_odds;

    /// The layout's odds when it is within this run's limit, worked out once per run.
    const std::optional<RandomPlay::Odds>& OddsOfLayout(std::size_t index) {
        auto found = m_odds.find(index);
        if (found == m_odds.end())
            found = m_odds
                        .emplace(index,
                                 RandomPlay::OddsOf(RandomPlay::MaskOf(m_parsed.Maps[index].Cells),
                                                    PositionLimit()))
                        .first;
        return found->second;
    }

    void AddLayoutRows() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < m_parsed.Maps.size(); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(i + 1).arg(m_parsed.Maps[i].Name)))
                << static_cast<int>(i);
    }

private Q_SLOTS:
    void initTestCase() {
        const QByteArray bytes = ShippedBytes();
        QVERIFY2(!bytes.isEmpty(), "the shipped layouts file was not found or is empty");
        m_parsed = modLoad::ParseMaps(bytes);
        m_comments = CommentsOf(bytes);
        // The comments belong to the layouts the game reads, one to one.
        QCOMPARE(m_comments.size(), m_parsed.Maps.size());
        for (std::size_t i = 0; i < m_comments.size(); ++i)
            QCOMPARE(m_comments[i].Name, m_parsed.Maps[i].Name);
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

    void everyLayoutCanBeWon_data() { AddLayoutRows(); }

    void everyLayoutCanBeWon() {
        // A shipped layout that cannot end with one marble in the centre can never be won under
        // the default rule, and the player would not know.
        QFETCH(int, index);
        const board::Grid& cells = m_parsed.Maps[static_cast<std::size_t>(index)].Cells;
        for (int x = 0; x < board::kSide; ++x)
            for (int y = 0; y < board::kSide; ++y)
                QVERIFY2(!cells[x][y] || board::IsPlayable(board::CellIndex(y, x)),
                         "a marble off the cross is drawn in the preview but never played");
        const Solved solved = Solve(cells);
        QVERIFY2(solved.Fault.isEmpty(), qPrintable(solved.Fault));
        QVERIFY2(solved.Won, "no sequence of moves ends with one marble in the centre");
        QCOMPARE(solved.MarblesLeft, 1);
        QVERIFY(solved.CentreTaken);
        QCOMPARE(solved.MoveNo, solved.PathLength);
    }

    void everyLayoutIsCreditedTruly_data() { AddLayoutRows(); }

    void everyLayoutIsCreditedTruly() {
        // Each comment says where its layout comes from: a problem of the collection it names,
        // whose grid it must be (turned or mirrored at most), or a layout of the game's own. A
        // problem called classic is one a source shows.
        QFETCH(int, index);
        const QString& comment = m_comments[static_cast<std::size_t>(index)].Comment;
        const QString credit = CreditOf(comment);
        const bool own = comment.contains(QStringLiteral("Своя раскладка Хоплета"));
        QVERIFY2(credit.isEmpty() == own,
                 "the comment credits a source or calls the layout "
                 "the game's own, one of the two");
        if (comment.contains(QStringLiteral("Классическая задача")))
            QVERIFY2(!credit.isEmpty(), "called classic, but no source is credited");
        if (credit.isEmpty()) return;
        const auto grid = CollectionGrids().find(credit);
        QVERIFY2(grid != CollectionGrids().end(),
                 qPrintable(credit + QStringLiteral(": not in the collection")));
        const uint64_t shipped =
            RandomPlay::MaskOf(m_parsed.Maps[static_cast<std::size_t>(index)].Cells);
        const uint64_t source = RandomPlay::MaskOf(testing::GridOf(grid->second));
        QVERIFY2(RandomPlay::Canonical(shipped) == RandomPlay::Canonical(source),
                 qPrintable(QStringLiteral("not the grid of ") + credit));
    }

    void readmeNamesTheSourcedLayouts() {
        // The README tells players which layouts are classics or come from a collection: after
        // a change of the file it must still name exactly those, and count them all.
        QFile readme(qEnvironmentVariable("HOPLET_SOURCE_DIR") + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        static const QRegularExpression opening(
            QStringLiteral("\"Выбрать вид\" lists (\\d+) layouts"));
        const QRegularExpressionMatch count = opening.match(text);
        QVERIFY2(count.hasMatch(), "the README's paragraph on the shipped layouts is gone");
        QCOMPARE(count.captured(1).toULongLong(), static_cast<qulonglong>(m_parsed.Maps.size()));
        const qsizetype start = count.capturedStart();
        const QString paragraph =
            text.mid(start, text.indexOf(QStringLiteral("\n\n"), start) - start);
        std::set<QString> named;
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (const QRegularExpressionMatch& m : quoted.globalMatch(paragraph))
            named.insert(m.captured(1).simplified());
        named.erase(QStringLiteral("Выбрать вид"));
        named.erase(m_parsed.Maps.front().Name);
        std::set<QString> sourced;
        for (std::size_t i = 1; i < m_comments.size(); ++i)
            if (!CreditOf(m_comments[i].Comment).isEmpty()) sourced.insert(m_parsed.Maps[i].Name);
        QCOMPARE(QStringList(named.begin(), named.end()),
                 QStringList(sourced.begin(), sourced.end()));
    }

    void statedOddsRunFromEasyToHard() {
        // Every comment states the chance that random play wins, and after the classic full
        // board each layout is at least as hard as the one before it by the figures stated.
        QStringList misplaced;
        double before = 0;
        for (std::size_t i = 0; i < m_comments.size(); ++i) {
            const double oneIn = StatedOneIn(m_comments[i].Comment).value_or(0);
            QVERIFY2(oneIn >= 1,
                     qPrintable(m_comments[i].Name + QStringLiteral(": no odds stated")));
            if (i >= 2 && oneIn < before)
                misplaced << m_comments[i - 1].Name + QStringLiteral(" before ") +
                                 m_comments[i].Name;
            before = oneIn;
        }
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(QStringLiteral("; "))));
    }

    void statedOddsAreTheComputedOnes_data() { AddLayoutRows(); }

    void statedOddsAreTheComputedOnes() {
        // The figure in the comment is the computed chance, to its three significant digits.
        QFETCH(int, index);
        const std::size_t i = static_cast<std::size_t>(index);
        const std::optional<RandomPlay::Odds>& odds = OddsOfLayout(i);
        if (!odds) QSKIP("beyond this run's limit of positions: HOPLET_ODDS_POSITIONS=0 takes it");
        const double stated = StatedOneIn(m_comments[i].Comment).value_or(0);
        qInfo("%-16s one in %.5g (%zu positions), stated %.5g", qPrintable(m_parsed.Maps[i].Name),
              1 / odds->WinChance, odds->Positions, stated);
        QVERIFY(odds->WinChance > 0);
        QVERIFY2(std::abs(stated * odds->WinChance - 1) < 0.005,
                 qPrintable(QStringLiteral("stated one in %1, computed one in %2")
                                .arg(stated)
                                .arg(1 / odds->WinChance, 0, 'g', 5)));
    }

    void computedOddsRunFromEasyToHard() {
        // Figures rounded alike may hide two layouts in the wrong order: of the layouts this run
        // works out, after the first, each is at least as hard as the one before it.
        QStringList misplaced, left;
        std::optional<std::size_t> before;
        for (std::size_t i = 1; i < m_parsed.Maps.size(); ++i) {
            const std::optional<RandomPlay::Odds>& odds = OddsOfLayout(i);
            if (!odds) {
                left << m_parsed.Maps[i].Name;
                continue;
            }
            if (before && odds->WinChance > OddsOfLayout(*before)->WinChance)
                misplaced << m_parsed.Maps[*before].Name + QStringLiteral(" before ") +
                                 m_parsed.Maps[i].Name;
            before = i;
        }
        if (!left.isEmpty())
            qInfo("beyond this run's limit of positions: %s",
                  qPrintable(left.join(QStringLiteral(", "))));
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(QStringLiteral("; "))));
    }

    void noLayoutIsAnotherWithinFourJumps() {
        // A layout that another reaches in a few jumps, turned and mirrored or not, is the same
        // game twice in the list: the longer one's opening and then the shorter one.
        std::map<uint64_t, QString> starts;
        for (const modLoad::MapRec& map : m_parsed.Maps) {
            const auto [at, fresh] =
                starts.emplace(RandomPlay::Canonical(RandomPlay::MaskOf(map.Cells)), map.Name);
            if (!fresh) QFAIL(qPrintable(map.Name + QStringLiteral(" repeats ") + at->second));
        }
        QStringList repeats;
        for (const modLoad::MapRec& map : m_parsed.Maps) {
            const std::vector<std::set<uint64_t>> rings = Reach(RandomPlay::MaskOf(map.Cells), 4);
            for (std::size_t jumps = 1; jumps < rings.size(); ++jumps)
                for (const uint64_t p : rings[jumps])
                    if (const auto found = starts.find(p); found != starts.end())
                        repeats << QStringLiteral("%1 is %2 after %3 jumps")
                                       .arg(found->second, map.Name)
                                       .arg(jumps);
        }
        QVERIFY2(repeats.isEmpty(), qPrintable(repeats.join(QStringLiteral("; "))));
    }

    void reachFindsALayoutJumpsAway_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("jumps");
        // Three marbles in a row: one jump leaves two apart.
        QTest::newRow("one jump, turned")
            << "--000--|--000--|0000000|0001110|0000000|--000--|--000--"
            << "--000--|--010--|0000000|0000000|0001000|--000--|--000--" << 1;
        // The trident with a stone and a rim is the plain trident after four jumps.
        QTest::newRow("four jumps, mirrored")
            << "--000--|--010--|0101010|0111110|0111110|--000--|--000--"
            << "--000--|--000--|0111110|0101010|0100010|--000--|--000--" << 4;
    }

    void reachFindsALayoutJumpsAway() {
        // The check of repeats above finds nothing only if it can find something.
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, jumps);
        const std::vector<std::set<uint64_t>> rings =
            Reach(RandomPlay::MaskOf(testing::GridOf(LinesOf(from))), jumps);
        const uint64_t target =
            RandomPlay::Canonical(RandomPlay::MaskOf(testing::GridOf(LinesOf(to))));
        for (int k = 0; k < jumps; ++k)
            QVERIFY(!rings[static_cast<std::size_t>(k)].contains(target));
        QVERIFY(rings[static_cast<std::size_t>(jumps)].contains(target));
    }

    void oddsAreTheMeanOfEveryGame_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<double>("expected");  // negative: the slow count is the oracle
        QTest::newRow("lone marble in the centre")
            << "--000--|--000--|0000000|0001000|0000000|--000--|--000--" << 1.0;
        QTest::newRow("lone marble off centre")
            << "--000--|--000--|0000000|0000000|0000000|--000--|--010--" << 0.0;
        // Either jump ends the game: into the centre, or away from it.
        QTest::newRow("two beside the centre") << testing::kTwoToCentre.join(u'|') << 0.5;
        QTest::newRow("no jump, two apart")
            << "--000--|--000--|1000000|0000000|0000001|--000--|--000--" << 0.0;
        // The shipped layouts small enough to play out every game of.
        for (const modLoad::MapRec& map : m_parsed.Maps) {
            const uint64_t marbles = RandomPlay::MaskOf(map.Cells);
            if (std::popcount(marbles) > 10) continue;
            QStringList lines;
            for (int r = 0; r < board::kSide; ++r) {
                QString line;
                for (int c = 0; c < board::kSide; ++c)
                    line += (marbles & Bit(board::CellIndex(r, c))) != 0 ? u'1' : u'0';
                lines << line;
            }
            QTest::newRow(qPrintable(map.Name)) << lines.join(u'|') << -1.0;
        }
    }

    void oddsAreTheMeanOfEveryGame() {
        // The memo and the symmetry change how often a position is worked out, never its
        // chance: the figure equals the mean over every game played out on the rules core.
        QFETCH(QString, lines);
        QFETCH(double, expected);
        const board::Grid cells = testing::GridOf(LinesOf(lines));
        if (expected < 0) {
            board::Board b;
            b.NewGame(cells);
            QString fault;
            expected = PlayedOdds(b, fault);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            QVERIFY(expected > 0);
        }
        const std::optional<RandomPlay::Odds> odds = RandomPlay::OddsOf(RandomPlay::MaskOf(cells));
        QVERIFY(odds);
        QVERIFY2(std::abs(odds->WinChance - expected) <= 1e-12 * expected,
                 qPrintable(QStringLiteral("%1, not %2").arg(odds->WinChance).arg(expected)));
    }

    void oddsStopAtTheirLimit() {
        // The quick run leaves out what it cannot afford rather than taking its time.
        const uint64_t cross = RandomPlay::MaskOf(testing::GridOf(testing::kFullCross));
        QVERIFY(!RandomPlay::OddsOf(cross, 1000));
        const uint64_t small = RandomPlay::MaskOf(testing::GridOf(testing::kTwoToCentre));
        const std::optional<RandomPlay::Odds> odds = RandomPlay::OddsOf(small, 3);
        QVERIFY(odds);
        QCOMPARE(odds->Positions, std::size_t{3});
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
        // The memos are keyed by one name for a position's eight images, one of those images:
        // here the images are drawn by turning and mirroring the text lines.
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
            images.push_back(RandomPlay::MaskOf(testing::GridOf(image)));
            images.push_back(RandomPlay::MaskOf(testing::GridOf(mirror(image))));
        }
        const uint64_t name = RandomPlay::Canonical(images.front());
        QVERIFY(std::find(images.begin(), images.end(), name) != images.end());
        for (const uint64_t mask : images) QCOMPARE(RandomPlay::Canonical(mask), name);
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

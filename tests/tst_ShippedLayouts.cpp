// The layouts file that ships with the game: read whole, classic cross first, Russian names, and
// every layout winnable under the centre rule, proved by a search that plays on the rules core.
#include <QFile>
#include <QTest>
#include <cstdint>
#include <unordered_set>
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

/// Depth-first search for a win, made move by move on a real board through the same calls the
/// window makes (a drag, then a drop on the hole) and taken back with undo. A bitmask mirror of
/// the marbles keys the memo of positions from which no win can be reached.
class WinSearch {
public:
    explicit WinSearch(const board::Grid& cells) {
        m_board.NewGame(cells);
        m_marbles = MaskOfBoard();
    }

    /// True when some sequence of moves ends in the core's own "won".
    bool Run() { return Search(); }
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

    bool Search() {
        if (!m_fault.isEmpty()) return false;
        if (MaskOfBoard() != m_marbles) {
            m_fault = QStringLiteral("the board no longer matches the moves made on it");
            return false;
        }
        if (m_failed.contains(m_marbles)) return false;
        for (const Jump& j : kJumps) {
            if ((m_marbles & Bit(j.From)) == 0 || (m_marbles & Bit(j.Over)) == 0 ||
                (m_marbles & Bit(j.To)) != 0)
                continue;
            if (!m_board.StartDrag(j.From)) {
                m_fault = QStringLiteral("no drag from a shown marble at %1").arg(j.From);
                return false;
            }
            const board::Outcome outcome = m_board.DropOnHole(j.To, board::EndRules{});
            if (outcome == board::Outcome::PutBack) {
                m_fault = QStringLiteral("legal jump %1 -> %2 put back").arg(j.From).arg(j.To);
                return false;
            }
            m_marbles ^= Bit(j.From) | Bit(j.Over) | Bit(j.To);
            m_path.push_back(j);
            if (outcome == board::Outcome::Won) return true;
            if (Search()) return true;
            if (!m_fault.isEmpty()) return false;
            m_path.pop_back();
            m_marbles ^= Bit(j.From) | Bit(j.Over) | Bit(j.To);
            if (!m_board.UndoMove()) {
                m_fault = QStringLiteral("undo refused after a move");
                return false;
            }
        }
        m_failed.insert(m_marbles);
        return false;
    }

    static inline const std::vector<Jump> kJumps = AllJumps();
    board::Board m_board;
    uint64_t m_marbles = 0;
    std::unordered_set<uint64_t> m_failed;
    std::vector<Jump> m_path;
    QString m_fault;
};

}  // namespace

class tst_ShippedLayouts : public QObject {
    Q_OBJECT

private:
    modLoad::ParseResult m_parsed;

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
        QVERIFY2(m_parsed.Maps.size() >= 8, "the game ships at least eight layouts");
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
        WinSearch search(cells);
        const bool won = search.Run();
        QVERIFY2(search.Fault().isEmpty(), qPrintable(search.Fault()));
        QVERIFY2(won, "no sequence of moves ends with one marble in the centre");
        QCOMPARE(search.Played().CountMarbles(), 1);
        QVERIFY(search.Played().Marble(board::kCentre));
        QCOMPARE(static_cast<int>(search.Played().MoveNo()),
                 static_cast<int>(search.Path().size()));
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

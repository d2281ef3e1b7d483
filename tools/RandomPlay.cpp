// The chance that random play wins, computed exactly over every reachable position: a position's
// chance is the mean of its jumps' chances, and each position, up to turning and mirroring, is
// worked out once. The central game alone reaches some 23 million positions, so a position is
// kept in 33 bits, one for each cell of the cross, and the memo of chances packs the position
// and a reference to its chance into one 64-bit word.
#include "tools/RandomPlay.h"

#include <array>
#include <bit>
#include <utility>
#include <vector>

namespace RandomPlay {
namespace {

constexpr int kCells = 33;
/// A position's 33 bits are turned and mirrored in three slices of 11, each through a table.
constexpr int kSliceBits = 11;
constexpr int kSlices = 3;
constexpr std::size_t kSliceValues = std::size_t{1} << kSliceBits;

struct Jump {
    uint64_t FromOver;  // the two cells that must hold a marble
    uint64_t To;        // the hole it lands in
};

/// The board's shape in 33 bits: where each cell of the square goes, the 76 jumps, and the
/// tables that turn and mirror.
struct Geometry {
    std::array<int, board::kCellCount> BitOf{};  // -1 off the cross
    std::array<int, kCells> CellOf{};
    std::vector<Jump> Jumps;
    uint64_t Centre = 0;
    /// Images[s][k][v]: slice k of a position holding the value v, seen through symmetry s.
    std::array<std::array<std::array<uint64_t, kSliceValues>, kSlices>, 7> Images{};
    /// The same slices back in the square's 49 bits.
    std::array<std::array<uint64_t, kSliceValues>, kSlices> Square{};
};

Geometry MakeGeometry() {
    Geometry g;
    int bit = 0;
    for (int i = 0; i < board::kCellCount; ++i) {
        g.BitOf[static_cast<std::size_t>(i)] = board::IsPlayable(i) ? bit : -1;
        if (board::IsPlayable(i)) g.CellOf[static_cast<std::size_t>(bit++)] = i;
    }
    const auto bitOf = [&g](int row, int column) {
        if (row < 0 || row >= board::kSide || column < 0 || column >= board::kSide) return -1;
        return g.BitOf[static_cast<std::size_t>(board::CellIndex(row, column))];
    };
    g.Centre = uint64_t{1} << bitOf(board::Row(board::kCentre), board::Col(board::kCentre));
    for (const int from : g.CellOf) {
        const int r = board::Row(from), c = board::Col(from);
        for (const auto& [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            const int over = bitOf(r + dr, c + dc), to = bitOf(r + 2 * dr, c + 2 * dc);
            if (over < 0 || to < 0) continue;
            g.Jumps.push_back(
                {(uint64_t{1} << bitOf(r, c)) | (uint64_t{1} << over), uint64_t{1} << to});
        }
    }
    const int e = board::kSide - 1;
    for (int b = 0; b < kCells; ++b) {
        const int r = board::Row(g.CellOf[static_cast<std::size_t>(b)]);
        const int c = board::Col(g.CellOf[static_cast<std::size_t>(b)]);
        // The three quarter turns, the two mirror lines and the two diagonals.
        const std::array<std::pair<int, int>, 7> to{{{c, e - r},
                                                     {e - r, e - c},
                                                     {e - c, r},
                                                     {r, e - c},
                                                     {e - r, c},
                                                     {c, r},
                                                     {e - c, e - r}}};
        const std::size_t slice = static_cast<std::size_t>(b / kSliceBits);
        const std::size_t within = static_cast<std::size_t>(b % kSliceBits);
        for (std::size_t v = 0; v < kSliceValues; ++v) {
            if ((v & (std::size_t{1} << within)) == 0) continue;
            for (std::size_t s = 0; s < to.size(); ++s)
                g.Images[s][slice][v] |= uint64_t{1} << bitOf(to[s].first, to[s].second);
            g.Square[slice][v] |= uint64_t{1} << g.CellOf[static_cast<std::size_t>(b)];
        }
    }
    return g;
}

const Geometry& Shape() {
    static const Geometry kGeometry = MakeGeometry();
    return kGeometry;
}

uint64_t Compact(uint64_t square) {
    const Geometry& g = Shape();
    uint64_t marbles = 0;
    for (int b = 0; b < kCells; ++b)
        if ((square >> g.CellOf[static_cast<std::size_t>(b)]) & 1U) marbles |= uint64_t{1} << b;
    return marbles;
}

uint64_t Square(uint64_t marbles) {
    const Geometry& g = Shape();
    uint64_t square = 0;
    for (std::size_t k = 0; k < kSlices; ++k)
        square |= g.Square[k][(marbles >> (k * kSliceBits)) & (kSliceValues - 1)];
    return square;
}

/// The least of a position's eight images, in 33 bits. The centre stays where it is in every
/// image, so a position's chance is its image's.
uint64_t Least(uint64_t marbles) {
    const Geometry& g = Shape();
    const std::array<std::size_t, kSlices> slices{marbles & (kSliceValues - 1),
                                                  (marbles >> kSliceBits) & (kSliceValues - 1),
                                                  marbles >> (2 * kSliceBits)};
    uint64_t least = marbles;
    for (const auto& images : g.Images) {
        const uint64_t image = images[0][slices[0]] | images[1][slices[1]] | images[2][slices[2]];
        if (image < least) least = image;
    }
    return least;
}

/// Positions already worked out. A slot holds the position's 33 bits above 31 bits of
/// reference: 0 when its chance is nought (most positions are dead ends), else one more than the
/// chance's index in a list. Open addressing, so that the memo costs 8 bytes a slot.
class Memo {
public:
    std::optional<double> Find(uint64_t key) const {
        const uint64_t slot = m_slots[Slot(key)];
        if (slot == kFree) return std::nullopt;
        const uint64_t ref = slot & kRefMask;
        return ref == 0 ? 0.0 : m_chances[ref - 1];
    }
    void Insert(uint64_t key, double chance) {
        if (4 * (m_count + 1) > 3 * m_slots.size()) Grow();
        uint64_t ref = 0;
        if (chance > 0) {
            m_chances.push_back(chance);
            ref = m_chances.size();
        }
        m_slots[Slot(key)] = (key << kRefBits) | ref;
        ++m_count;
    }
    std::size_t size() const { return m_count; }

private:
    static constexpr int kRefBits = 64 - kCells;
    static constexpr uint64_t kRefMask = (uint64_t{1} << kRefBits) - 1;
    static constexpr uint64_t kFree = ~uint64_t{0};  // a reference beyond any list's length

    std::size_t Slot(uint64_t key) const {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15U) >> 24) & mask;
        while (m_slots[i] != kFree && (m_slots[i] >> kRefBits) != key) i = (i + 1) & mask;
        return i;
    }
    void Grow() {
        std::vector<uint64_t> old(2 * m_slots.size(), kFree);
        old.swap(m_slots);
        for (const uint64_t slot : old)
            if (slot != kFree) m_slots[Slot(slot >> kRefBits)] = slot;
    }

    std::vector<uint64_t> m_slots = std::vector<uint64_t>(std::size_t{1} << 12, kFree);
    std::vector<double> m_chances;
    std::size_t m_count = 0;
};

class Walk {
public:
    explicit Walk(std::size_t limit) : m_limit(limit) {}

    /// The chance from `marbles`; any figure once the limit is passed, which then tells.
    double Chance(uint64_t marbles) {
        const uint64_t key = Least(marbles);
        if (const std::optional<double> known = m_memo.Find(key)) return *known;
        if (Overrun()) return 0;
        double sum = 0;
        int jumps = 0;
        for (const Jump& j : m_shape.Jumps) {
            if ((marbles & j.FromOver) != j.FromOver || (marbles & j.To) != 0) continue;
            sum += Chance(marbles ^ j.FromOver ^ j.To);
            ++jumps;
        }
        // With no jump left the game is over: won only by one marble in the centre.
        const double chance = jumps > 0 ? sum / jumps : (marbles == m_shape.Centre ? 1.0 : 0.0);
        m_memo.Insert(key, chance);
        return chance;
    }
    bool Overrun() const { return m_memo.size() > m_limit; }
    std::size_t Positions() const { return m_memo.size(); }

private:
    const Geometry& m_shape = Shape();
    std::size_t m_limit;
    Memo m_memo;
};

}  // namespace

uint64_t MaskOf(const board::Grid& cells) {
    uint64_t mask = 0;
    for (int i = 0; i < board::kCellCount; ++i)
        if (board::IsPlayable(i) &&
            cells[static_cast<std::size_t>(board::Col(i))][static_cast<std::size_t>(board::Row(i))])
            mask |= uint64_t{1} << i;
    return mask;
}

std::optional<Odds> OddsOf(uint64_t marbles, std::size_t positionLimit) {
    Walk walk(positionLimit);
    const double chance = walk.Chance(Compact(marbles));
    if (walk.Overrun()) return std::nullopt;
    return Odds{chance, walk.Positions()};
}

uint64_t Canonical(uint64_t marbles) {
    return Square(Least(Compact(marbles)));
}

}  // namespace RandomPlay

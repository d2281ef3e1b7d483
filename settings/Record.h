// The best winning time and its holder: timing, the record rules, and the record in the store.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "settings/SettingsStore.h"

namespace settings {

inline constexpr char kApplication[] = "Hoplet";
inline constexpr char kSection[] = "Settings";
inline constexpr char kMinTimeKey[] = "MinTime";
inline constexpr char kRecNameKey[] = "RecName";
inline constexpr int32_t kDefaultMinTime = 300000;  // 5000 s in sixtieths
QString DefaultRecName();                           // "Игрок 1"

/// A stored "MinTime" that is not plain decimal digits within 0 .. INT32_MAX counts as absent.
std::optional<int32_t> ParseMinTime(const QString& text);

/// Elapsed milliseconds to whole sixtieths of a second, rounded down.
int32_t Sixtieths(int64_t elapsedMs);

/// A win in `t` sixtieths is a new best time: strictly shorter, an equal time is no record.
bool IsNewBest(int32_t t, int32_t minTime);

/// The user's settings file, $XDG_CONFIG_HOME/Hoplet/Hoplet.conf (else under ~/.config).
QString UserSettingsPath();
/// The store in that file, section "Settings".
std::shared_ptr<SettingsStore> MakeUserStore();

struct StoredRecord {
    int32_t MinTime = kDefaultMinTime;
    QString RecName;
    bool operator==(const StoredRecord&) const = default;
};

/// The pair as it lies in the store: either half may be absent or unreadable.
struct StoredPair {
    std::optional<int32_t> MinTime;
    std::optional<QString> RecName;
    bool operator==(const StoredPair&) const = default;
};

StoredPair PairOf(const StoredValues& values);
/// What the game plays with: the defaults stand in for what is missing.
StoredRecord RecordOf(const StoredPair& pair);

/// Whether `ours` replaces what is stored now. `seen` is what this run last read or wrote
/// there. A pair identical to the stored one is never written again; a stored time better than
/// ours stands with its name; a store nobody else has touched since takes ours; a store that
/// another copy or program has changed since keeps that change unless ours is new to this run
/// and strictly better (or nothing readable is stored).
bool ShouldStore(const StoredPair& stored, const StoredPair& seen, const StoredRecord& ours);

/// The record as the program reads and writes it. The main window and the name window share
/// one, so each write knows what this run last saw stored.
class RecordStore {
public:
    explicit RecordStore(std::shared_ptr<SettingsStore> store);

    /// The stored record, with defaults for what is missing.
    StoredRecord Read();
    /// Stores the pair in one write when the rules above say so. False only when a write was
    /// due and did not reach the store, which then holds what it held.
    bool Write(const StoredRecord& ours);

private:
    std::shared_ptr<SettingsStore> m_store;
    StoredPair m_seen;
};

}  // namespace settings

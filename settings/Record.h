// The best winning time and its holder: timing, the record rules, and the record in the store.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "settings/SettingsStore.h"

class QTimer;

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

/// The one owner of the record: the best time and its holder's name, read at start, changed by
/// wins and by the name window, and written as one pair. The main window and the name window ask
/// it and tell it what happened; neither keeps a half of the pair.
///
/// A write that fails is told at once (`Told`), and the pair stays here to be tried again at the
/// main window's unload and once more when the program ends. A write held off by another writer
/// is tried again on a timer until it lands; the timer runs only while such a write waits. A file
/// too large to read is told once, when this run has a record to lose, and never written. A run
/// that ends through exit() without the unload (a lost display) still stores the pair.
class Record : public QObject {
    Q_OBJECT

public:
    /// How long a write held off by another writer waits before it is tried again.
    static constexpr int kRetryMs = 500;

    explicit Record(std::shared_ptr<SettingsStore> store, int retryMs = kRetryMs);
    ~Record() override;

    /// Reads the stored pair, with defaults for what is missing. Once, at start.
    void Read();

    int32_t MinTime() const { return m_ours.MinTime; }
    const QString& RecName() const { return m_ours.RecName; }

    /// A win in `t` sixtieths: true when it is a new best time, which then stands as
    /// `MinTime` until its holder names it.
    bool NewBest(int32_t t);
    /// The name the player confirmed for the best time: stored with it, as one pair, at once.
    WriteOutcome NameConfirmed(const QString& name);
    /// The main window unloads: the pair is stored if it is new to the store. From now on a
    /// write that cannot land is told at once, also one still held off by another writer.
    WriteOutcome Unload();
    /// Stores the pair when the store's rules say so, and tells how it went.
    WriteOutcome Save();
    /// A write is due that has not landed.
    bool Pending() const { return m_pending; }
    /// The run ends without the main window's unload: the pair is stored as the unload would
    /// store it, and a write that cannot land is told in one line on the terminal.
    void AtExit();

    /// What comes after a write that did not land.
    enum class Next {
        RetryAtExit,      ///< the pair waits in memory for the unload's write
        RetryWhenClosed,  ///< after the unload: one more try when the last owner lets go
        StillTrying,      ///< held off by another writer: tried again until it lands (`Landed`)
        KeptInMemory,     ///< the file is never written: the record lasts until the game ends
        Lost,             ///< the last try has failed
    };

Q_SIGNALS:
    /// A write did not land: `outcome` names the file and the reason.
    void Told(const settings::WriteOutcome& outcome, settings::Record::Next next);
    /// A write that had failed or waited has landed.
    void Landed();

private:
    /// The last try of a write still due, when the program ends or the last owner lets go.
    void AtQuit();

    std::shared_ptr<SettingsStore> m_store;
    StoredRecord m_ours;
    StoredPair m_seen;  ///< what this run last read or wrote in the store
    QTimer* m_retry = nullptr;
    bool m_pending = false;
    bool m_unloaded = false;
    bool m_toldBusy = false;
    bool m_toldRefused = false;
};

/// The text that tells the player a write failed.
QString FailureText(const WriteOutcome& outcome, Record::Next next);

}  // namespace settings

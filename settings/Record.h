// The best winning time and its holder: timing, the record test and the settings store.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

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

/// The per-user store of string values under "Hoplet" / "Settings".
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<QString> Value(const QString& key) = 0;
    /// Writes and flushes; false when the store could not be written. Never throws or hangs.
    virtual bool SetValue(const QString& key, const QString& value) = 0;
};

/// QSettings under the user's configuration folder (honours XDG_CONFIG_HOME).
std::shared_ptr<SettingsStore> MakeUserStore();

struct StoredRecord {
    int32_t MinTime = kDefaultMinTime;
    QString RecName;
};

StoredRecord ReadRecord(SettingsStore& store);
/// "MinTime" first, then "RecName".
bool WriteRecord(SettingsStore& store, const StoredRecord& record);

}  // namespace settings

// The best winning time and its holder: timing, the record test and the settings store.
#include "settings/Record.h"

#include <sys/stat.h>
#include <QFile>
#include <QSettings>
#include <limits>

namespace settings {

namespace {

constexpr int32_t kMaxSixtieths = std::numeric_limits<int32_t>::max();

/// Which file a path names and when it last changed. A completed write replaces the file whole,
/// so this changes exactly when a write reached disk.
struct FileIdentity {
    bool exists = false;
    dev_t device{};
    ino_t inode{};
    time_t seconds{};
    long nanoseconds{};
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

/// QSettings in the platform's own place for "Hoplet"; one instance per store, so the file is
/// read once and every write goes through the same cache.
class UserStore final : public SettingsStore {
public:
    UserStore()
        : m_settings(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication) {
        m_settings.beginGroup(kSection);
    }

    std::optional<QString> Value(const QString& key) override {
        const QVariant v = m_settings.value(key);
        // Only a plain string counts: a hand-edited line that reads as a list or a typed
        // value is treated as absent, so the default takes its place.
        if (v.typeId() != QMetaType::QString) return std::nullopt;
        return v.toString();
    }

    bool SetValue(const QString& key, const QString& value) override {
        const FileIdentity before = IdentityOf(m_settings.fileName());
        if (m_settings.status() == QSettings::FormatError && !m_cleaned) DropUnreadable();
        m_settings.setValue(key, value);
        m_settings.sync();
        switch (m_settings.status()) {
            case QSettings::NoError:
                return true;
            case QSettings::FormatError: {
                // A damaged file, once read, keeps this status for the life of the object and
                // hides whether the write failed: ask the disk instead.
                const FileIdentity after = IdentityOf(m_settings.fileName());
                return after.exists && after != before;
            }
            default:
                return false;
        }
    }

private:
    /// A damaged file holds little but junk that every later write would copy forward: keep
    /// only what our section still reads, so the next write leaves a clean file.
    void DropUnreadable() {
        QList<std::pair<QString, QVariant>> kept;
        for (const QString& k : m_settings.childKeys()) kept.append({k, m_settings.value(k)});
        m_settings.clear();
        for (const auto& [k, v] : kept) m_settings.setValue(k, v);
        m_cleaned = true;
    }

    QSettings m_settings;
    bool m_cleaned = false;
};

}  // namespace

QString DefaultRecName() {
    return QStringLiteral("Игрок 1");
}

std::optional<int32_t> ParseMinTime(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    int64_t value = 0;
    for (const QChar c : text) {
        // Plain ASCII digits only: no sign, no spaces, no other scripts' digits.
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > kMaxSixtieths) return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

int32_t Sixtieths(int64_t elapsedMs) {
    if (elapsedMs <= 0) return 0;
    // Past this many milliseconds the count no longer fits; checking first keeps ms * 60 exact.
    constexpr int64_t kLastFitting = (int64_t{kMaxSixtieths} + 1) * 1000 / 60;
    if (elapsedMs >= kLastFitting) return kMaxSixtieths;
    return static_cast<int32_t>(elapsedMs * 60 / 1000);
}

std::shared_ptr<SettingsStore> MakeUserStore() {
    return std::make_shared<UserStore>();
}

StoredRecord ReadRecord(SettingsStore& store) {
    StoredRecord record;
    if (const std::optional<QString> text = store.Value(kMinTimeKey)) {
        if (const std::optional<int32_t> t = ParseMinTime(*text)) record.MinTime = *t;
    }
    record.RecName = store.Value(kRecNameKey).value_or(DefaultRecName());
    return record;
}

bool WriteRecord(SettingsStore& store, const StoredRecord& record) {
    const bool timeStored = store.SetValue(kMinTimeKey, QString::number(record.MinTime));
    const bool nameStored = store.SetValue(kRecNameKey, record.RecName);
    return timeStored && nameStored;
}

}  // namespace settings

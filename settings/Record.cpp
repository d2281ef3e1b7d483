// The best winning time and its holder: timing, the record rules, and the record in the store.
#include "settings/Record.h"

#include <QStandardPaths>
#include <limits>

namespace settings {

namespace {
constexpr int32_t kMaxSixtieths = std::numeric_limits<int32_t>::max();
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

bool IsNewBest(int32_t t, int32_t minTime) {
    return t < minTime;
}

QString UserSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QLatin1String(kApplication) + u'/' + QLatin1String(kApplication) +
           QLatin1String(".conf");
}

std::shared_ptr<SettingsStore> MakeUserStore() {
    return MakeFileStore(UserSettingsPath(), QLatin1String(kSection));
}

StoredPair PairOf(const StoredValues& values) {
    StoredPair pair;
    if (const auto time = values.constFind(QLatin1String(kMinTimeKey)); time != values.cend())
        pair.MinTime = ParseMinTime(*time);
    if (const auto name = values.constFind(QLatin1String(kRecNameKey)); name != values.cend())
        pair.RecName = *name;
    return pair;
}

StoredRecord RecordOf(const StoredPair& pair) {
    return {pair.MinTime.value_or(kDefaultMinTime), pair.RecName.value_or(DefaultRecName())};
}

bool ShouldStore(const StoredPair& stored, const StoredPair& seen, const StoredRecord& ours) {
    const StoredPair mine{ours.MinTime, ours.RecName};
    if (stored == mine) return false;
    if (stored.MinTime && *stored.MinTime < ours.MinTime) return false;
    if (stored == seen) return true;
    // Changed by someone else since this run looked: only a record of our own may replace it,
    // and on an equal time the one stored first stands.
    const bool news = ours != RecordOf(seen);
    return news && (!stored.MinTime || ours.MinTime < *stored.MinTime);
}

RecordStore::RecordStore(std::shared_ptr<SettingsStore> store) : m_store(std::move(store)) {}

StoredRecord RecordStore::Read() {
    m_seen = PairOf(m_store->Read());
    return RecordOf(m_seen);
}

bool RecordStore::Write(const StoredRecord& ours) {
    bool writing = false;
    const bool settled = m_store->Update([&](const StoredValues& stored) {
        writing = ShouldStore(PairOf(stored), m_seen, ours);
        std::optional<StoredValues> change;
        if (writing)
            change = StoredValues{{QLatin1String(kMinTimeKey), QString::number(ours.MinTime)},
                                  {QLatin1String(kRecNameKey), ours.RecName}};
        return change;
    });
    if (settled && writing) m_seen = {ours.MinTime, ours.RecName};
    return settled;
}

}  // namespace settings

// The best winning time and its holder: timing, the record rules, and the record in the store.
#include "settings/Record.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace settings {

namespace {

constexpr int32_t kMaxSixtieths = std::numeric_limits<int32_t>::max();

/// The records of the run. Qt's X11 plugin ends the run with exit() from inside the event loop
/// when the display goes: no window unloads and no destructor of theirs runs, only handlers
/// registered with the C library, so this list is how such a handler finds the pair.
std::vector<Record*>& Alive() {
    static std::vector<Record*> alive;
    return alive;
}

void StoreAtExit() {
    for (Record* record : std::vector<Record*>(Alive())) record->AtExit();
}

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

Record::Record(std::shared_ptr<SettingsStore> store, int retryMs)
    : m_store(std::move(store)), m_ours{kDefaultMinTime, DefaultRecName()} {
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(retryMs);
    connect(m_retry, &QTimer::timeout, this, [this] { Save(); });
    // The last chance of a write still due: the program ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Record::AtQuit);
    // Handlers run in the reverse order of their registration: the list and QSettings' own
    // tables, made first, outlive the handler.
    Alive().push_back(this);
    static const bool kHooked = (PrepareForWritesAtExit(), std::atexit(StoreAtExit) == 0);
    (void)kHooked;
}

Record::~Record() {
    std::erase(Alive(), this);
    // The last owner let go: the game has ended.
    AtQuit();
}

void Record::Read() {
    m_seen = PairOf(m_store->Read());
    m_ours = RecordOf(m_seen);
}

bool Record::NewBest(int32_t t) {
    if (!IsNewBest(t, m_ours.MinTime)) return false;
    m_ours.MinTime = t;
    return true;
}

WriteOutcome Record::NameConfirmed(const QString& name) {
    m_ours.RecName = name;
    return Save();
}

WriteOutcome Record::Unload() {
    m_unloaded = true;
    return Save();
}

WriteOutcome Record::Save() {
    m_retry->stop();
    bool writing = false;
    const StoredRecord ours = m_ours;
    WriteOutcome outcome = m_store->Update([&](const StoredValues& stored) {
        writing = ShouldStore(PairOf(stored), m_seen, ours);
        std::optional<StoredValues> change;
        if (writing)
            change = StoredValues{{QLatin1String(kMinTimeKey), QString::number(ours.MinTime)},
                                  {QLatin1String(kRecNameKey), ours.RecName}};
        return change;
    });
    const bool wasPending = m_pending;
    switch (outcome.Result) {
        case WriteOutcome::Kind::Done:
            if (writing) m_seen = {ours.MinTime, ours.RecName};
            m_pending = false;
            m_toldBusy = false;
            if (wasPending) Q_EMIT Landed();
            break;
        case WriteOutcome::Kind::Busy:
            m_pending = true;
            m_retry->start();
            // While the game runs the player need not know; once it is closing, the player
            // learns that the record waits, and the program keeps trying while told so.
            if (m_unloaded && !m_toldBusy) {
                m_toldBusy = true;
                Q_EMIT Told(outcome, Next::StillTrying);
            }
            break;
        case WriteOutcome::Kind::Failed:
            m_pending = true;
            m_toldBusy = false;
            Q_EMIT Told(outcome, m_unloaded ? Next::RetryWhenClosed : Next::RetryAtExit);
            break;
        case WriteOutcome::Kind::Refused:
            // No try will mend it: told once, and only when this run has something to lose.
            m_pending = false;
            if (!m_toldRefused && ours != RecordOf(m_seen)) {
                m_toldRefused = true;
                Q_EMIT Told(outcome, Next::KeptInMemory);
            }
            break;
    }
    return outcome;
}

void Record::AtExit() {
    if (!m_unloaded) {
        m_unloaded = true;
        m_pending = true;
    }
    AtQuit();
}

void Record::AtQuit() {
    if (!m_pending) return;
    // No window is left to tell it in: the last word goes to the terminal.
    const QSignalBlocker quiet(this);
    const WriteOutcome outcome = Save();
    m_retry->stop();
    m_pending = false;
    if (!outcome.Done() && outcome.Result != WriteOutcome::Kind::Refused)
        std::fputs(qPrintable(FailureText(outcome, Next::Lost) + u'\n'), stderr);
}

QString FailureText(const WriteOutcome& outcome, Record::Next next) {
    QString text =
        QStringLiteral("Рекорд не сохранён в файле %1: %2.").arg(outcome.File, outcome.Reason);
    switch (next) {
        case Record::Next::RetryAtExit:
            text += QStringLiteral("\nИгра попробует сохранить его ещё раз при выходе.");
            break;
        case Record::Next::RetryWhenClosed:
            text += QStringLiteral("\nИгра попробует ещё раз, когда закроется это сообщение.");
            break;
        case Record::Next::StillTrying:
            text += QStringLiteral(
                "\nИгра пробует снова, пока открыто это сообщение, и закроет его, когда рекорд "
                "будет сохранён.");
            break;
        case Record::Next::KeptInMemory:
            text += QStringLiteral(
                "\nИгра не читает и не заменяет такой файл; рекорд остаётся в её памяти до "
                "выхода.");
            break;
        case Record::Next::Lost:
            // One line on the terminal.
            text += QStringLiteral(" Рекорд потерян.");
            break;
    }
    return text;
}

}  // namespace settings

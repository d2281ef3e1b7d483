// Fuzzes the settings read path, what of it is ours: any bytes in the settings file must read
// without fault and give exactly the plain strings that QSettings itself reads from the section,
// and a time only where the text is plain digits within range.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "settings/Record.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "settings reading disagrees with QSettings: %s\n", what);
    std::abort();
}

/// QSettings' own reading of the section's strings, from a copy at a path never used before.
settings::StoredValues Oracle(const QString& file, const QString& folder) {
    static unsigned copies = 0;
    const QString copy = folder + QStringLiteral("/oracle-%1.conf").arg(++copies);
    if (!QFile::copy(file, copy)) Fail("no copy for the oracle");
    settings::StoredValues values;
    {
        QSettings ini(copy, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Settings"));
        for (const QString& key : ini.childKeys()) {
            const QVariant value = ini.value(key);
            if (value.typeId() == QMetaType::QString) values.insert(key, value.toString());
        }
    }
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral(".lock"));
    return values;
}

/// A time in sixtieths as the text gives it: ASCII digits only, at most INT32_MAX.
std::optional<int32_t> PlainTime(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    qsizetype first = 0;
    while (first + 1 < text.size() && text[first] == u'0') ++first;
    const QString digits = text.sliced(first);
    const QString largest = QStringLiteral("2147483647");
    if (digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest))
        return std::nullopt;
    return static_cast<int32_t>(digits.toLongLong());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The input is written to a file at every run: in memory where the system has one.
    if (QDir(QStringLiteral("/dev/shm")).exists()) setenv("TMPDIR", "/dev/shm", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    if (!folder.isValid()) Fail("no temporary folder");
    const QString file = folder.path() + QStringLiteral("/Hoplet.conf");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail("cannot write the input");
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const settings::StoredValues ours =
        settings::MakeFileStore(file, QStringLiteral("Settings"))->Read();
    if (ours != Oracle(file, folder.path())) Fail("the section's strings");
    const settings::StoredPair pair = settings::PairOf(ours);
    const auto time = ours.constFind(QStringLiteral("MinTime"));
    const std::optional<int32_t> expected = time == ours.cend() ? std::nullopt : PlainTime(*time);
    if (pair.MinTime != expected) Fail("the time");
    const settings::StoredRecord record = settings::RecordOf(pair);
    if (record.MinTime != expected.value_or(settings::kDefaultMinTime)) Fail("the default time");
    // Reading makes no file: this run's own folder holds the input alone. (Another process's
    // files elsewhere in the temporary folder are none of its business.)
    const QStringList left =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (left != QStringList{QStringLiteral("Hoplet.conf")}) Fail("a file left beside the input");
    return 0;
}

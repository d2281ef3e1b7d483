// Fuzzes the layouts parser: any bytes must parse without fault, and give the same table as a
// plain two-pass reading that collects every kept line first.
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "layouts/modLoad.h"

namespace {

struct KeptLine {
    QString Text;
    int FileLine = 0;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "layouts parser disagrees with the plain reading: %s\n", what);
    std::abort();
}

QString PlainDecode(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    if (bytes.isValidUtf8()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(bytes);
    }
    QStringDecoder cp1251("windows-1251");
    return cp1251.decode(bytes);
}

QString StripSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

std::vector<KeptLine> PlainKeptLines(const QString& text) {
    std::vector<KeptLine> kept;
    QString line;
    int fileLine = 1;
    auto keep = [&] {
        const QString s = StripSpaces(line);
        if (!s.isEmpty()) kept.push_back({s, fileLine});
        line.clear();
        ++fileLine;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            keep();
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (text[i] == u'\n') {
            keep();
        } else {
            line += text[i];
        }
    }
    keep();
    return kept;
}

/// Both passes as written: headers first, then each grid from the seven kept lines after it.
modLoad::ParseResult PlainParse(QByteArrayView bytes) {
    const std::vector<KeptLine> kept = PlainKeptLines(PlainDecode(bytes));
    modLoad::ParseResult r;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].Text.left(4).toUpper() != QLatin1String("MAP:")) continue;
        modLoad::MapRec rec;
        rec.Name = StripSpaces(kept[i].Text.mid(4));
        bool sound = i + 7 < kept.size();
        for (std::size_t y = 0; sound && y < 7; ++y) {
            const QString& g = kept[i + 1 + y].Text;
            for (int x = 0; sound && x < 7; ++x) {
                if (x >= g.size() || (g[x] != u'-' && g[x] != u'0' && g[x] != u'1'))
                    sound = false;
                else
                    rec.Cells[x][y] = g[x] == u'1';
            }
        }
        if (sound)
            r.Maps.push_back(rec);
        else
            r.Rejected.push_back({rec.Name, kept[i].FileLine, {}});
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const modLoad::ParseResult got = modLoad::ParseMaps(bytes);
    const modLoad::ParseResult want = PlainParse(bytes);

    if (got.Maps.size() != want.Maps.size()) Fail("number of layouts");
    for (std::size_t i = 0; i < got.Maps.size(); ++i) {
        if (got.Maps[i].Name != want.Maps[i].Name) Fail("name");
        if (got.Maps[i].Cells != want.Maps[i].Cells) Fail("cells");
    }
    const std::size_t listed = std::min(want.Rejected.size(), modLoad::kMaxRejected);
    if (got.Rejected.size() != listed) Fail("number of skipped layouts");
    for (std::size_t i = 0; i < listed; ++i) {
        if (got.Rejected[i].Name != want.Rejected[i].Name) Fail("skipped name");
        if (got.Rejected[i].FileLine != want.Rejected[i].FileLine) Fail("skipped file line");
        if (got.Rejected[i].Reason.isEmpty()) Fail("skipped without reason");
    }

    // The messages are built from whatever the file held.
    modLoad::LoadResult result;
    result.Status = got.Maps.empty() ? modLoad::LoadStatus::NoLayouts : modLoad::LoadStatus::Loaded;
    result.Path = QStringLiteral("/fuzz/Hoplet.dat");
    result.Rejected = got.Rejected;
    if (!got.Maps.empty() != modLoad::FailureMessage(result).isEmpty()) Fail("failure message");
    if (got.Rejected.empty() != modLoad::WarningMessage(result).isEmpty()) Fail("warning message");
    // The terminal names each skipped layout on a line of its own.
    const QStringList lines = modLoad::ReportLines(result);
    const std::size_t expectedLines = got.Rejected.size() + (got.Maps.empty() ? 1 : 0) +
                                      (got.Rejected.size() >= modLoad::kMaxRejected ? 1 : 0);
    if (static_cast<std::size_t>(lines.size()) != expectedLines) Fail("terminal lines");
    for (const QString& line : lines)
        if (line.contains(u'\n') || line.contains(u'\r')) Fail("terminal line broken in two");
    return 0;
}

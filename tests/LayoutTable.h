// The program's layouts table filled in memory, as the program's one load would leave it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "layouts/modLoad.h"
#include "tests/BoardText.h"

namespace testing {

/// Named layouts, each drawn as seven lines.
using NamedLayouts = QList<std::pair<QString, QStringList>>;

/// Replaces the table with these layouts; `curMap` is 1-based.
inline void SetLayouts(const NamedLayouts& layouts, int curMap = 1) {
    modLoad::Table table;
    for (const auto& [name, lines] : layouts) {
        modLoad::MapRec rec;
        rec.Name = name;
        rec.Cells = GridOf(lines);
        table.Maps.push_back(rec);
    }
    table.CurMap = curMap;
    modLoad::State() = std::move(table);
}

/// Unnamed layouts get the names "Расстановка 1", "Расстановка 2", ...
inline void SetLayouts(const QList<QStringList>& layouts) {
    NamedLayouts named;
    for (const QStringList& lines : layouts)
        named.append({QStringLiteral("Расстановка %1").arg(named.size() + 1), lines});
    SetLayouts(named);
}

}  // namespace testing

// The settings store in memory, for tests: what is stored, each write made, and a switch that
// makes writes fail the way a full disk does.
#pragma once

#include <QList>

#include "settings/SettingsStore.h"

namespace testing {

class MemoryStore : public settings::SettingsStore {
public:
    settings::StoredValues Read() override { return values; }
    bool Update(const Change& change) override {
        const std::optional<settings::StoredValues> wanted = change(values);
        if (!wanted) return true;
        if (failWrites) return false;
        for (auto it = wanted->begin(); it != wanted->end(); ++it)
            values.insert(it.key(), it.value());
        writes.append(*wanted);
        return true;
    }

    settings::StoredValues values;
    QList<settings::StoredValues> writes;  ///< each replacement of the store, in order
    bool failWrites = false;
};

}  // namespace testing

// The seed of a random test: fixed by default, so that a failure repeats; HOPLET_SEED varies it.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace testing {

/// HOPLET_SEED when it is set, else `fallback`, printed so that a failing run can be played
/// again; empty when HOPLET_SEED is not a number.
inline std::optional<quint32> RandomSeed(quint32 fallback) {
    const QByteArray given = qgetenv("HOPLET_SEED");
    bool valid = true;
    const quint32 seed = given.isEmpty() ? fallback : given.toUInt(&valid);
    if (!valid) return std::nullopt;
    qInfo("seed %u (set HOPLET_SEED to vary it)", seed);
    return seed;
}

}  // namespace testing

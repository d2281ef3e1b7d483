// What the in-process benchmarks of the main window share: the layout they play, the cells'
// places and a timer from an input event to the frame that shows its effect.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPoint>
#include <cstdint>

#include "app/frmHoplet.h"
#include "bench/BenchCommon.h"
#include "board/Board.h"
#include "layouts/modLoad.h"

namespace bench {

/// The full cross with the centre empty, already "loaded" as the only layout.
inline void SetFullCross() {
    modLoad::Table table;
    modLoad::MapRec rec;
    rec.Name = QStringLiteral("Классика");
    for (int i = 0; i < board::kCellCount; ++i)
        if (board::IsPlayable(i) && i != board::kCentre)
            rec.Cells[board::Col(i)][board::Row(i)] = true;
    table.Maps.push_back(rec);
    table.CurMap = 1;
    modLoad::State() = std::move(table);
}

inline QPoint CentreOf(int row, int column) {
    return frmHoplet::CellRect(board::CellIndex(row, column)).center();
}

/// Times from the delivery of an input event to the window to the end of the next frame.
struct RepaintTimer {
    FrameWatch frames;
    QEvent::Type input = QEvent::None;
    int64_t delivered = -1;
    int framesBefore = 0;

    void Arm(QEvent::Type type) {
        input = type;
        delivered = -1;
    }
    void See(QObject* receiver, QEvent::Type type, bool done, int depth, int64_t t) {
        if (receiver == frames.Window && type == input && !done && delivered < 0) {
            delivered = t;
            framesBefore = frames.Frames;
        }
        frames.See(receiver, type, done, depth, t);
    }
    bool Repainted() const { return delivered >= 0 && frames.Frames > framesBefore; }
    /// Lets posted events run until the frame has ended; false if it never came.
    bool Wait() const {
        const int64_t deadline = NowNs() + 5'000'000'000;
        while (!Repainted() && NowNs() < deadline) QCoreApplication::processEvents();
        return Repainted();
    }
    double Micros() const { return static_cast<double>(frames.LastFrameEnd - delivered) / 1e3; }
};

}  // namespace bench

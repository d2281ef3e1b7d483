// What the in-process benchmarks share: a nanosecond clock, order statistics, an application
// that stamps the moment an event reaches a widget and the moment its handling ends.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline int64_t NowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

/// The value below which the fraction q of the samples lie (nearest rank). Sorts the samples in
/// place: copying them trips a false alarm of the compiler's heap checks at high optimisation.
inline double Quantile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}
inline double Median(std::vector<double>& v) {
    return Quantile(v, 0.5);
}

/// Runs widgets headless unless a platform was asked for.
inline void DefaultToOffscreen() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

/// Drops the offscreen platform's warning at every pointer grab, which would bury the figures.
inline void QuietGrabWarnings() {
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.contains(QLatin1String("grabbing the mouse"))) return;
            if (previous) {
                previous(type, context, message);
            } else {
                std::fprintf(stderr, "%s\n", qPrintable(message));
            }
        });
}

/// Every event passes through notify(): the hook sees it before delivery and after handling,
/// with its nesting depth (0 for an event the loop itself dispatches), so a repaint is timed to
/// the end of the paint and flush, not to its start.
class StampingApplication : public QApplication {
public:
    using QApplication::QApplication;
    /// Called with the receiver, the event type, whether handling is over, the depth and the time.
    std::function<void(QObject*, QEvent::Type, bool, int, int64_t)> Hook;

    bool notify(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        const int depth = m_depth++;
        if (Hook) Hook(receiver, type, false, depth, NowNs());
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (Hook) Hook(receiver, type, true, depth, NowNs());
        return result;
    }

private:
    int m_depth = 0;
};

/// The frames of one window: a frame ends with the outermost event during which the window or
/// any of its children painted (an update request, or an expose from the platform), by which
/// time the painting has been flushed.
struct FrameWatch {
    QWidget* Window = nullptr;
    int64_t LastFrameEnd = -1;
    int Frames = 0;

    void See(QObject* receiver, QEvent::Type type, bool done, int depth, int64_t t) {
        if (!done && type == QEvent::Paint && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->window() == Window)
            m_painting = true;
        if (done && depth == 0 && m_painting) {
            m_painting = false;
            LastFrameEnd = t;
            ++Frames;
        }
    }

private:
    bool m_painting = false;
};

}  // namespace bench

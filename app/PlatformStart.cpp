// The start of Qt's platform watched: without a display, one line on stderr and status 1; with
// one that fails, Qt's own reason and status 1; never the toolkit's abort.
#include "app/PlatformStart.h"

#include <unistd.h>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

/// A message of the toolkit kept for later, its context copied: the original may not outlive
/// the call.
struct HeldMessage {
    QtMsgType Type;
    std::string File, Function, Category;
    int Line;
    QString Text;
};

QtMessageHandler previousHandler = nullptr;
// Any thread may report while the application object is being made.
std::mutex heldLock;
std::vector<HeldMessage> held;
/// What the player named to run on, as one line's detail; empty when nothing was named. Made
/// before the toolkit starts, which takes its own options out of the arguments.
QByteArray named;

const char* OrNull(const std::string& s) {
    return s.empty() ? nullptr : s.c_str();
}

/// The value of an option of Qt's, "-name VALUE" or "--name VALUE"; null when absent.
QByteArray OptionValue(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] == '-') ++arg;
        if (arg[0] == '-' && std::strcmp(arg + 1, name) == 0) return argv[i + 1];
    }
    return {};
}

/// Every way the player can name a display or a platform, with what each says; empty when
/// none is named.
QByteArray WhatWasNamed(int argc, char** argv) {
    const std::pair<const char*, QByteArray> ways[] = {
        {"QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM")},
        {"-platform", OptionValue(argc, argv, "platform")},
        {"-display", OptionValue(argc, argv, "display")},
        {"DISPLAY", qgetenv("DISPLAY")},
        {"WAYLAND_DISPLAY", qgetenv("WAYLAND_DISPLAY")}};
    QByteArray all, set;
    for (const auto& [name, value] : ways) {
        if (!value.isEmpty()) {
            if (!set.isEmpty()) set += ", ";
            set += name;
            set += name[0] == '-' ? " " : "=";
            set += value;
        }
    }
    if (set.isEmpty()) return {};
    // The two variables a desktop sets are always named, so that a missing one shows.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (qEnvironmentVariableIsEmpty(variable)) set += QByteArray(", ") + variable + " не задан";
    return set;
}

void Write(const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
}

void Watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        const std::lock_guard lock(heldLock);
        held.push_back({type, context.file ? context.file : "",
                        context.function ? context.function : "",
                        context.category ? context.category : "", context.line, text});
        return;
    }
    // The toolkit's next step is an abort: no platform could be started.
    if (named.isEmpty()) {
        // Nothing was named to run on: whatever the toolkit says, there is no session.
        Write(
            "hoplet: игре нужен графический сеанс (X11 или Wayland): не заданы ни DISPLAY, ни "
            "WAYLAND_DISPLAY\n");
    } else {
        // Something was named and did not work: the toolkit's messages say why, and nothing of
        // ours can tell a display that does not answer from a plugin missing from the system.
        const std::lock_guard lock(heldLock);
        for (const HeldMessage& m : held) {
            const QMessageLogContext heldContext(OrNull(m.File), m.Line, OrNull(m.Function),
                                                 OrNull(m.Category));
            Write(qFormatLogMessage(m.Type, heldContext, m.Text).toLocal8Bit() + '\n');
        }
        Write(qFormatLogMessage(type, context, text).toLocal8Bit() + '\n');
        Write("hoplet: графическая платформа Qt не запустилась (" + named +
              "): причина в сообщениях Qt выше\n");
    }
    std::fflush(stderr);
    // Inside the half-built application object: nothing of it may run on the way out.
    _exit(1);
}

}  // namespace

PlatformStart::PlatformStart(int argc, char** argv) {
    named = WhatWasNamed(argc, argv);
    m_watching = true;
    previousHandler = qInstallMessageHandler(Watch);
}

PlatformStart::~PlatformStart() {
    Found();
}

void PlatformStart::Found() {
    if (!m_watching) return;
    m_watching = false;
    qInstallMessageHandler(previousHandler);
    const std::lock_guard lock(heldLock);
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(OrNull(m.File), m.Line, OrNull(m.Function),
                                         OrNull(m.Category));
        qt_message_output(m.Type, context, m.Text);
    }
    held.clear();
}

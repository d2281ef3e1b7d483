// Program start: load the layouts, then show the main window; the run ends with the last window.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/BoardAccessible.h"
#include "app/CommandLine.h"
#include "app/Pictures.h"
#include "app/PlatformChoice.h"
#include "app/PlatformStart.h"
#include "app/Signals.h"
#include "app/frmHoplet.h"
#include "layouts/modLoad.h"
#include "media/modSound.h"
#include "widgets/Look.h"
#include "widgets/MessageBox.h"
#include "widgets/Placement.h"

namespace {

void ShowMessage(QMessageBox::Icon icon, const QString& text, QWidget* owner = nullptr) {
    message::Box(icon, QStringLiteral("Хоплет"), text, owner)->exec();
}

/// Runs `then` once the window's first frame has been drawn and handed to the window system:
/// what the first frame does not need waits until the player sees the board.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget* window, std::function<void()> then)
        : QObject(window), m_then(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the frame is flushed when its paint event returns.
            QTimer::singleShot(0, this, [this] {
                m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

/// The game draws in shared memory only. Qt's Wayland plugin would load EGL, Mesa and LLVM at the
/// first window only to learn whether it may draw title bars (the fixed windows draw their own
/// there), and a buffer integration named but absent costs two warnings at every start; the X11
/// plugin loads its GL integration on first use. Set before the application object reads them,
/// and only where the player's environment names none of its own.
void KeepGlAway() {
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
        !qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

}  // namespace

int main(int argc, char* argv[]) {
    // The usage, the version and a wrong option need no display, and open no window.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (const commandLine::Answer answer = commandLine::Read(arguments); !answer.Start) {
        std::fputs(answer.Out.toLocal8Bit().constData(), stdout);
        std::fputs(answer.Err.toLocal8Bit().constData(), stderr);
        return answer.Status;
    }

    // The menu bar lies inside the round window on every desktop; asking the desktop whether it
    // shows menus of its own would cost a round trip on the session bus at every start.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    KeepGlAway();
    // Where the toolkit would abort for want of a platform, say instead what went wrong.
    PlatformStart platform(argc, argv);
    PreferX11OnGnome(argc, argv);
    QApplication app(argc, argv);
    platform.Found();
    QApplication::setStyle(new look::NoIconFilesStyle(pictures::MarbleIcon));
    // Before any widget: a widget keeps its first accessible object.
    accessibility::InstallFactory();
    QGuiApplication::setDesktopFileName(QStringLiteral(HOPLET_APP_ID));
    look::ApplyDesignFont();
    // A shutdown, a logout or a closed terminal unloads the main window like "Выход".
    endSignals::CloseOnSignals();

    // Before any board shows: a layouts failure ends the run without touching the settings.
    const modLoad::LoadResult maps = modLoad::LoadMaps();
    for (const QString& line : modLoad::ReportLines(maps))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (maps.Status != modLoad::LoadStatus::Loaded) {
        ShowMessage(QMessageBox::Critical, modLoad::ShippedFailureMessage(maps));
        return 1;
    }

    // The run ends when the last of the main window, the chooser and the name window closes.
    auto* window = new frmHoplet();
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A Wayland compositor places the window itself; the centring is then only a wish.
    placement::CentreOnScreen(window);
    // The warning about skipped layouts waits until the board it speaks of can be seen.
    new AfterFirstFrame(
        window, [window = QPointer<frmHoplet>(window), warning = modLoad::WarningMessage(maps)] {
            if (!window) return;
            window->setWindowIcon(pictures::MarbleIcon());
            if (!warning.isEmpty()) ShowMessage(QMessageBox::Warning, warning, window);
        });
    placement::ShowInFront(window);

    const int status = QApplication::exec();
    modSound::Shutdown();
    return status;
}

// Starts the game and times, from the X server's own events, how long its main window takes to
// be mapped and to receive its first drawing. Prints one line of key=value figures.
//
// Usage: firstpaint [-k] [-t TIMEOUT_MS] PROGRAM [ARGS...]
//   -k  keep the program running after the first drawing (its pid is printed); else it is ended.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The program's windows may vanish between their creation and our request to watch them.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

void EndProgram(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int Usage() {
    std::fprintf(stderr, "usage: firstpaint [-k] [-t TIMEOUT_MS] PROGRAM [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    bool keep = false;
    double timeoutMs = 20'000;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "-k") == 0) {
            keep = true;
        } else if (std::strcmp(argv[first], "-t") == 0 && first + 1 < argc) {
            timeoutMs = std::atof(argv[++first]);
        } else {
            return Usage();
        }
    }
    if (first >= argc) return Usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "firstpaint: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "firstpaint: the X server has no Damage extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    // Every top-level window the program creates is announced to the root's substructure.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    const int fd = ConnectionNumber(display);
    fcntl(fd, F_SETFD, FD_CLOEXEC);

    const double start = NowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("firstpaint: fork");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[first], argv + first);
        std::perror("firstpaint: exec");
        _exit(127);
    }

    std::vector<Damage> damages;
    Window mainWindow = 0;
    double mapped = -1, exposed = -1, painted = -1;
    bool failed = false;
    while (painted < 0 && !failed) {
        while (XPending(display) > 0 && painted < 0) {
            XEvent event;
            XNextEvent(display, &event);
            const double t = NowMs();
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                // Watched from its creation, so no drawing can slip past.
                XSelectInput(display, event.xcreatewindow.window, ExposureMask);
                damages.push_back(
                    XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles));
                XFlush(display);
            } else if (event.type == MapNotify && event.xmap.event == root && mainWindow == 0 &&
                       !event.xmap.override_redirect) {
                mainWindow = event.xmap.window;
                mapped = t;
            } else if (event.type == Expose && event.xexpose.window == mainWindow && exposed < 0) {
                exposed = t;
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (damage.drawable == mainWindow && mapped >= 0) painted = t;
            }
        }
        if (painted >= 0) break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "firstpaint: the program ended before it drew its window\n");
            return 1;
        }
        const double left = start + timeoutMs - NowMs();
        if (left <= 0) {
            std::fprintf(stderr, "firstpaint: no drawing within %.0f ms\n", timeoutMs);
            failed = true;
            break;
        }
        // Woken by the server's next event, with a short bound so that a program that dies
        // silently is noticed.
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, left < 50 ? static_cast<int>(left) + 1 : 50);
    }
    if (failed) {
        EndProgram(pid);
        return 1;
    }

    XWindowAttributes attributes{};
    XGetWindowAttributes(display, mainWindow, &attributes);
    std::printf(
        "map_ms=%.2f expose_ms=%.2f paint_ms=%.2f pid=%d window=0x%lx x=%d y=%d w=%d h=%d\n",
        mapped - start, exposed >= 0 ? exposed - start : -1.0, painted - start,
        static_cast<int>(pid), mainWindow, attributes.x, attributes.y, attributes.width,
        attributes.height);
    std::fflush(stdout);
    for (Damage d : damages) XDamageDestroy(display, d);
    XCloseDisplay(display);
    if (!keep) EndProgram(pid);
    return 0;
}

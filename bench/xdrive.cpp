// Drives a program's window through the X server's test extension and measures what it costs:
// the processor time a process spends on a stream of pointer motions, and how long a release
// takes to come back as a repaint. Prints one key=value line; judges nothing.
//
// Usage (root-window pixels):
//   xdrive drag  PID X Y COUNT HZ   press at (X, Y), COUNT motions around it, release there
//   xdrive hover PID X Y COUNT HZ   the same motions with no button down
//   xdrive move  WINDOW X1 Y1 X2 Y2 press at 1, move to 2 in steps, release; time the repaint
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void SleepMs(double ms) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ms / 1e3);
    t.tv_nsec = static_cast<long>((ms - static_cast<double>(t.tv_sec) * 1e3) * 1e6);
    nanosleep(&t, nullptr);
}

/// Processor time of every thread of the process, in milliseconds, to the nanosecond: the
/// scheduler's own account, where the tick counts of /proc/PID/stat are 10 ms coarse.
double CpuMs(int pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    double total = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        FILE* f = std::fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r");
        if (!f) continue;
        unsigned long long ns = 0;
        if (std::fscanf(f, "%llu", &ns) == 1) total += static_cast<double>(ns) / 1e6;
        std::fclose(f);
    }
    closedir(d);
    return total;
}

void Motion(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
}

void Button(Display* display, bool down) {
    XTestFakeButtonEvent(display, 1, down, CurrentTime);
    XFlush(display);
}

/// COUNT motions at HZ on a circle of 40 pixels around (x, y), on an absolute schedule so that
/// the rate holds whatever each step costs; the pointer ends where it began.
void Circle(Display* display, int x, int y, int count, double hz) {
    const double period = 1e3 / hz, start = NowMs();
    for (int i = 1; i <= count; ++i) {
        const double a = 2 * M_PI * i / 50.0;
        Motion(display, x + static_cast<int>(std::lround(40 * std::sin(a))),
               y + static_cast<int>(std::lround(40 * (1 - std::cos(a)))));
        const double next = start + period * i;
        const double left = next - NowMs();
        if (left > 0) SleepMs(left);
    }
    Motion(display, x, y);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: xdrive drag|hover PID X Y COUNT HZ | xdrive move WINDOW X1 Y1 X2 Y2\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdrive: cannot open the display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "xdrive: the X server has no XTEST extension\n");
        return 1;
    }
    if ((command == "drag" || command == "hover") && argc == 7) {
        const int pid = std::atoi(argv[2]), x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        const int count = std::atoi(argv[5]);
        const double hz = std::atof(argv[6]);
        Motion(display, x, y);
        SleepMs(300);
        const double before = CpuMs(pid), t0 = NowMs();
        if (command == "drag") Button(display, true);
        Circle(display, x, y, count, hz);
        if (command == "drag") Button(display, false);
        XSync(display, False);
        // Whatever the motions left for the program to do is counted too.
        SleepMs(300);
        const double after = CpuMs(pid);
        std::printf("cpu_ms=%.2f wall_ms=%.0f\n", after - before, NowMs() - t0 - 300);
    } else if (command == "move" && argc == 7) {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        const int x1 = std::atoi(argv[3]), y1 = std::atoi(argv[4]);
        const int x2 = std::atoi(argv[5]), y2 = std::atoi(argv[6]);
        int damageEvent = 0, damageError = 0;
        if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
            std::fprintf(stderr, "xdrive: the X server has no Damage extension\n");
            return 1;
        }
        const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
        Motion(display, x1, y1);
        SleepMs(100);
        Button(display, true);
        SleepMs(50);
        for (int k = 1; k <= 8; ++k) {
            Motion(display, x1 + (x2 - x1) * k / 8, y1 + (y2 - y1) * k / 8);
            SleepMs(20);
        }
        // What the drag itself drew is over before the release.
        SleepMs(200);
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
        }
        const double released = NowMs();
        Button(display, false);
        double painted = -1;
        while (painted < 0 && NowMs() - released < 3000) {
            while (XPending(display) > 0) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == damageEvent + XDamageNotify && painted < 0) painted = NowMs();
            }
            if (painted >= 0) break;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 10);
        }
        XDamageDestroy(display, damage);
        if (painted < 0) {
            std::fprintf(stderr, "xdrive: no repaint within 3 s of the release\n");
            XCloseDisplay(display);
            return 1;
        }
        std::printf("release_ms=%.2f\n", painted - released);
    } else {
        XCloseDisplay(display);
        return Usage();
    }
    XCloseDisplay(display);
    return 0;
}

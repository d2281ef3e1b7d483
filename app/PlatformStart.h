// The start of Qt's platform watched: without a display, one line on stderr and status 1; with
// one that fails, Qt's own reason and status 1; never the toolkit's abort.
#pragma once

/// Watches the application object's construction, from this object's birth to Found(). What
/// the toolkit prints meanwhile is held back, and passed on once a platform is found. Where the
/// toolkit would abort for want of a platform, the program ends with status 1 instead: when no
/// display is named at all (no DISPLAY, WAYLAND_DISPLAY, -display, -platform or QT_QPA_PLATFORM),
/// with one line saying that the game needs a graphical session; otherwise with the toolkit's
/// own messages, which hold the reason (a display that does not answer, a platform plugin missing
/// from a broken installation), and one line of ours naming what was asked for.
class PlatformStart {
public:
    PlatformStart(int argc, char** argv);
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    /// The application object exists: the toolkit's own reporting again, with what it held.
    void Found();

private:
    bool m_watching = false;
};

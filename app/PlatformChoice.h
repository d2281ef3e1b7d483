// The platform the game asks Qt for before the application object exists.
#pragma once

/// On GNOME's Wayland session, runs the game through the desktop's X server (XWayland) unless
/// the user named a platform: GNOME's compositor places a Wayland client's windows wherever there
/// is room and lets it ask for no place, while it honours an X window's own, so the chooser, the
/// About box and the name window open where they belong only there. Through Qt's documented
/// QT_QPA_PLATFORM, with Wayland after X11 for a session whose X server does not answer.
void PreferX11OnGnome(int argc, char** argv);

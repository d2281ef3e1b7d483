// The platform the game asks Qt for before it starts: X11 through XWayland on GNOME, where a
// Wayland client's windows open wherever the compositor finds room; the player's choice first.
#include <QTest>

#include "app/PlatformChoice.h"

class tst_PlatformChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gnomeWaylandPlacesDialogsAtTopLeft_data();
    void gnomeWaylandPlacesDialogsAtTopLeft();
};

void tst_PlatformChoice::gnomeWaylandPlacesDialogsAtTopLeft_data() {
    QTest::addColumn<QByteArray>("desktop");   // XDG_CURRENT_DESKTOP
    QTest::addColumn<QByteArray>("display");   // DISPLAY
    QTest::addColumn<QByteArray>("named");     // QT_QPA_PLATFORM as the player set it
    QTest::addColumn<QByteArray>("argument");  // a -platform argument, or nothing
    QTest::addColumn<QByteArray>("platform");  // QT_QPA_PLATFORM once the game chose
    QTest::newRow("GNOME") << QByteArray("GNOME") << QByteArray(":0") << QByteArray()
                           << QByteArray() << QByteArray("xcb;wayland");
    QTest::newRow("Ubuntu's GNOME") << QByteArray("ubuntu:GNOME") << QByteArray(":1")
                                    << QByteArray() << QByteArray() << QByteArray("xcb;wayland");
    QTest::newRow("KDE") << QByteArray("KDE") << QByteArray(":0") << QByteArray() << QByteArray()
                         << QByteArray();
    QTest::newRow("a name containing it") << QByteArray("NotGNOMEish") << QByteArray(":0")
                                          << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("no X server") << QByteArray("GNOME") << QByteArray() << QByteArray()
                                 << QByteArray() << QByteArray();
    QTest::newRow("player's variable")
        << QByteArray("GNOME") << QByteArray(":0") << QByteArray("wayland") << QByteArray()
        << QByteArray("wayland");
    QTest::newRow("player's argument") << QByteArray("GNOME") << QByteArray(":0") << QByteArray()
                                       << QByteArray("-platform") << QByteArray();
}

void tst_PlatformChoice::gnomeWaylandPlacesDialogsAtTopLeft() {
    QFETCH(QByteArray, desktop);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, platform);
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("XDG_CURRENT_DESKTOP", desktop);
    set("DISPLAY", display);
    set("QT_QPA_PLATFORM", named);
    QByteArray program("hoplet");
    QByteArray value("wayland");
    char* argv[] = {program.data(), argument.data(), value.data(), nullptr};
    const int argc = argument.isEmpty() ? 1 : 3;

    PreferX11OnGnome(argc, argv);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);
}

QTEST_APPLESS_MAIN(tst_PlatformChoice)
#include "tst_PlatformChoice.moc"

// The toolkit's floor: a Qt 6 window of the game's size and shape that draws nothing. A release
// asks for a repaint of one cell's rectangle, so that the release-to-repaint path has a floor
// too.
#include <QApplication>
#include <QMouseEvent>
#include <QRegion>
#include <QWidget>

namespace {

class Bare : public QWidget {
public:
    Bare() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setFixedSize(470, 470);
        setMask(QRegion(QRect(20, 19, 447, 448), QRegion::Ellipse));
        setWindowTitle(QStringLiteral("bare"));
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    void mouseReleaseEvent(QMouseEvent* event) override {
        update(QRect(event->position().toPoint() - QPoint(16, 16), QSize(32, 32)));
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Bare window;
    window.show();
    return QApplication::exec();
}

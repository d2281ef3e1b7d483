// The pictures the game replays from its build-time recordings: each must match, pixel by pixel,
// what the SVG renderer paints from the source at every density a screen may have.
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include "app/Pictures.h"
#include "tests/WidgetTestMain.h"

using pictures::Picture;

Q_DECLARE_METATYPE(Picture)

namespace {

/// The source itself, straight through the SVG renderer: the oracle.
QImage FromSource(const QString& name, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(qEnvironmentVariable("HOPLET_SOURCE_DIR") + QStringLiteral("/assets/") +
                          name + QStringLiteral(".svg"));
    if (!renderer.isValid()) return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

/// Empty when every channel of every pixel is within `tolerance`; else the worst pixel.
QString Mismatch(const QImage& got, const QImage& want, int tolerance) {
    if (want.isNull()) return QStringLiteral("the source does not render");
    if (got.size() != want.size())
        return QStringLiteral("%1 x %2 pixels, not %3 x %4")
            .arg(got.width())
            .arg(got.height())
            .arg(want.width())
            .arg(want.height());
    const QImage a = got.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = want.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    QPoint at;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max(
                {std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                 std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            if (d > worst) worst = d, at = QPoint(x, y);
        }
    }
    if (worst <= tolerance) return {};
    const auto argb = [](QRgb c) { return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0')); };
    return QStringLiteral("pixel (%1, %2) is %3, the source paints %4: %5 apart")
        .arg(at.x())
        .arg(at.y())
        .arg(argb(a.pixel(at)), argb(b.pixel(at)))
        .arg(worst);
}

// Rounding differences only: a lost gradient focus, opacity or stroke is far more.
constexpr int kTolerance = 2;

const std::pair<Picture, const char*> kPictures[] = {{Picture::Marble, "marble"},
                                                     {Picture::Hole, "hole"},
                                                     {Picture::Move, "move"},
                                                     {Picture::Exit, "exit"}};

}  // namespace

class tst_Pictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replayMatchesSource_data() {
        QTest::addColumn<Picture>("picture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("ratio");
        for (const auto& [picture, name] : kPictures)
            for (qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
                QTest::addRow("%s at %g", name, ratio)
                    << picture << QString::fromLatin1(name) << ratio;
    }
    void replayMatchesSource() {
        // The recording keeps everything the renderer paints: gradients with their focal point,
        // fill opacity, strokes and transforms, at any scale.
        QFETCH(Picture, picture);
        QFETCH(QString, name);
        QFETCH(qreal, ratio);
        const QImage got = pictures::Pixmap(picture, ratio).toImage();
        const QString mismatch = Mismatch(got, FromSource(name, qRound(32 * ratio)), kTolerance);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(got.devicePixelRatio(), ratio);
    }

    void windowIconIsTheMarble_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 48, 64}) QTest::addRow("%d px", size) << size;
    }
    void windowIconIsTheMarble() {
        // The icon comes from the same recording, at sizes far from the board's.
        QFETCH(int, size);
        const QImage got = pictures::MarbleIcon().pixmap(size, size).toImage();
        const QString mismatch =
            Mismatch(got, FromSource(QStringLiteral("marble"), size), kTolerance);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

HOPLET_WIDGET_TEST_MAIN(tst_Pictures)
#include "tst_Pictures.moc"

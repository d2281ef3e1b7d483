// The About box and the rules message: their texts, their keys, and how they open and close.
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/Pictures.h"
#include "app/Rules.h"
#include "app/frmAbout.h"
#include "tests/DesignedWindow.h"
#include "tests/WidgetTestMain.h"
#include "widgets/Look.h"

namespace {

/// "major.minor.revision" as the build declares the project's version.
QString ProjectVersion() {
    // An unset HOPLET_SOURCE_DIR yields an empty string, so the path becomes /CMakeLists.txt at
    // the root. An unopened file and a failed match both end as an empty string, which the caller
    // checks before comparing.
    QFile file(qEnvironmentVariable("HOPLET_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The capture takes exactly three dotted numbers: "project(Hoplet VERSION 1.2.3" gives
    // "1.2.3", while "VERSION 1.2" alone gives no match. \s+ also spans line breaks, so the
    // declaration may be wrapped.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(project\(Hoplet\s+VERSION\s+(\d+\.\d+\.\d+))"))
            .match(QString::fromUtf8(file.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Larger than the 32 x 32 shown in the box, so the picture has to be fitted; one flat colour keeps
// a sampled pixel the same after scaling.
QIcon SomeIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

}  // namespace

// Each test, and each data row, gets its own owner window from init(). A test opens its box
// through ShowAbout() or rules::ShowRules(), keeps it in m_box, and then inspects the widget or
// closes it and asks BoxGone().
class tst_frmAbout : public QObject {
    Q_OBJECT

private:
    QWidget* m_owner = nullptr;
    // QPointer turns null when the dialog is destroyed, which BoxGone() reads and which makes the
    // delete in cleanup() harmless after a test that closed its box. Typed as QDialog because both
    // frmAbout and QMessageBox are kept here.
    QPointer<QDialog> m_box;

    // The default icon is built anew at each call, inside a running test, because a QPixmap needs
    // the application object to exist.
    frmAbout* ShowAbout(const QString& title = QStringLiteral("Хоплет"),
                        const QIcon& icon = SomeIcon()) {
        auto* about = new frmAbout(m_owner);
        m_box = about;
        about->ShowAboutForm(title, icon);
        return about;
    }
    /// Closed means deleted as well: each showing builds the box afresh.
    bool BoxGone() {
        // Deferred deletion works through a posted event, and a test body runs no event loop to
        // deliver it. Sending the pending DeferredDelete events here, with nullptr for any
        // receiver, makes the result immediate; a box that was not closed stays and gives false.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_box.isNull();
    }

private Q_SLOTS:
    // QApplication takes ownership of the style. It is set once, before a box exists, and
    // rulesOpenAsPlainInformationModalToOwner depends on it for the picture it compares.
    void initTestCase() {
        // The program's style, which gives message boxes the game's own picture.
        QApplication::setStyle(new look::NoIconFilesStyle(pictures::MarbleIcon));
    }
    void init() {
        m_owner = new QWidget;
        m_owner->resize(470, 470);
        m_owner->show();
    }
    void cleanup() {
        // The box is the owner's child. Deleting it first detaches it from the owner, so the
        // second delete does not reach it again.
        delete m_box;
        delete m_owner;
    }

    // QtTest calls a _data slot first, then its partner once for each row, with init() and
    // cleanup() around each run.
    void showsTitleVersionAndNotices_data();
    void showsTitleVersionAndNotices();
    void addressesLookLikeLinksAndDoNothing_data();
    void addressesLookLikeLinksAndDoNothing();
    void iconShownOnlyWhenPassed_data();
    void iconShownOnlyWhenPassed();
    void escEnterAndOkCloseTheBox_data();
    void escEnterAndOkCloseTheBox();
    void opensModalToOwnerWithoutBlocking();
    void separatorIsEtched();
    void controlsSitWhereDesigned();
    void captionsFitTheirControls();
    void linesKeepOffTheRightEdge();
    void rulesTextIsExact();
    void rulesOpenAsPlainInformationModalToOwner();
};

// Two different titles show that the caption and the version line follow the argument and are not
// fixed text.
void tst_frmAbout::showsTitleVersionAndNotices_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("the program's title") << QStringLiteral("Хоплет");
    QTest::newRow("any title") << QStringLiteral("Проба");
}

void tst_frmAbout::showsTitleVersionAndNotices() {
    // The version line is the title, " Version " and the build's own version numbers.
    QFETCH(QString, title);
    const QString version = ProjectVersion();
    QVERIFY(!version.isEmpty());
    frmAbout* about = ShowAbout(title);
    QCOMPARE(about->windowTitle(), title);
    QCOMPARE(about->lblTitle->text(), title + QStringLiteral(" Version ") + version);
    // Three lines need exactly two CR LF pairs; a pair at the end would add a fourth, empty part
    // and fail the count.
    const QStringList notice = about->lblCopyright->text().split(QStringLiteral("\r\n"));
    QCOMPARE(notice.size(), 3);
    for (const QString& line : notice) QVERIFY(!line.trimmed().isEmpty());
    QCOMPARE(about->lblInfo->text(), QStringLiteral("Больше информации на:"));
    QCOMPARE(about->lblComments->text(), QStringLiteral("Отсылайте вопросы и комментарии на:"));
    // split() keeps empty parts, so exactly one space must separate the two addresses: a double or
    // trailing space would give three parts.
    const QStringList www = about->lblWww->text().split(QLatin1Char(' '));
    QCOMPARE(www.size(), 2);
    for (const QString& address : www) QVERIFY(address.startsWith(QStringLiteral("https://")));
    const QStringList smtp = about->lblSmtp->text().split(QLatin1Char(' '));
    QCOMPARE(smtp.size(), 2);
    for (const QString& address : smtp) QCOMPARE(address.count(QLatin1Char('@')), 1);
}

void tst_frmAbout::addressesLookLikeLinksAndDoNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("lblWww") << "lblWww";
    QTest::newRow("lblSmtp") << "lblSmtp";
}

void tst_frmAbout::addressesLookLikeLinksAndDoNothing() {
    QFETCH(QString, name);
    frmAbout* about = ShowAbout();
    // The lookup goes by object name, so the label must carry the row's name as its objectName;
    // otherwise the result is null and the next check ends the test.
    auto* label = about->findChild<QLabel*>(name);
    QVERIFY(label);
    QVERIFY(label->font().underline());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
    QVERIFY(!label->openExternalLinks());
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
    // BoxGone() delivers pending deletions first, so a click that had closed the box would be
    // noticed here.
    QVERIFY(!BoxGone());
    QVERIFY(about->isVisible());
}

void tst_frmAbout::iconShownOnlyWhenPassed_data() {
    QTest::addColumn<bool>("withIcon");
    QTest::newRow("icon passed") << true;
    QTest::newRow("no icon") << false;
}

void tst_frmAbout::iconShownOnlyWhenPassed() {
    QFETCH(bool, withIcon);
    frmAbout* about = ShowAbout(QStringLiteral("Хоплет"), withIcon ? SomeIcon() : QIcon());
    const QPixmap shown = about->imgIcon->pixmap();
    QCOMPARE(shown.isNull(), !withIcon);
    if (withIcon) {
        // The device-independent size divides by the pixel ratio: at ratio 2, a pixmap of 64 x 64
        // pixels still counts as 32 x 32.
        QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(32, 32));
        QCOMPARE(shown.toImage().pixelColor(16, 16), QColor(Qt::red));
    }
}

void tst_frmAbout::escEnterAndOkCloseTheBox_data() {
    QTest::addColumn<int>("key");  // 0: a click on OK
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("OK") << 0;
}

void tst_frmAbout::escEnterAndOkCloseTheBox() {
    // OK is both the default and the cancel button.
    QFETCH(int, key);
    frmAbout* about = ShowAbout();
    // focusWidget() is null unless a window of the program is active, so the box must be activated
    // before a key can be sent to its focused child.
    QApplication::setActiveWindow(about);
    QVERIFY(about->cmdOK->isDefault());
    if (key == 0)
        QTest::mouseClick(about->cmdOK, Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QVERIFY(BoxGone());
}

void tst_frmAbout::opensModalToOwnerWithoutBlocking() {
    frmAbout* about = ShowAbout();
    QVERIFY(about->isVisible());  // ShowAboutForm returned with the box showing
    QCOMPARE(about->windowModality(), Qt::WindowModal);
    QCOMPARE(about->parentWidget(), m_owner);
    QCOMPARE(about->windowType(), Qt::Dialog);
    QVERIFY(!about->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(about->size(), QSize(279, 270));
    QCOMPARE(about->minimumSize(), about->maximumSize());
    // The offsets of both axes together may reach one pixel, the room that halving an odd
    // difference needs: 470 - 279 = 191 cannot be split evenly.
    const QPoint offCentre = about->frameGeometry().center() - m_owner->frameGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 1, "centred on its owner");
}

void tst_frmAbout::separatorIsEtched() {
    // A grey line over a white one, from x 54 to 230.
    const QImage image = ShowAbout()->grab().toImage();
    // Both ends and the middle of the line: (54 + 230) / 2 = 142.
    for (int x : {54, 142, 230}) {
        QCOMPARE(image.pixelColor(x, 95), QColor(0x80, 0x80, 0x80));
        QCOMPARE(image.pixelColor(x, 96), QColor(Qt::white));
    }
    // One pixel beyond each end must differ from the grey, which fixes the line's length as well
    // as its place.
    QVERIFY(image.pixelColor(53, 95) != QColor(0x80, 0x80, 0x80));
    QVERIFY(image.pixelColor(231, 95) != QColor(0x80, 0x80, 0x80));
}

void tst_frmAbout::controlsSitWhereDesigned() {
    const QStringList wrong =
        testing::Misplaced(ShowAbout(), {{"imgIcon", {8, 8, 32, 32}},
                                         {"lblTitle", {56, 8, 203, 16}},
                                         {"lblCopyright", {56, 32, 203, 39}},
                                         {"lblInfo", {56, 112, 203, 17}},
                                         {"lblWww", {56, 136, 203, 33}},
                                         // Widened from 203, and begun under the icon's edge, so
                                         // that its text fits with room.
                                         {"lblComments", {40, 168, 231, 17}},
                                         {"lblSmtp", {56, 192, 203, 33}},
                                         {"cmdOK", {96, 240, 84, 23}}});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_frmAbout::captionsFitTheirControls() {
    const QStringList misfits = testing::CaptionMisfits(ShowAbout());
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
}

void tst_frmAbout::linesKeepOffTheRightEdge() {
    // Each line of text ends at least as far from the client's right edge as the icon begins
    // from its left, in the font it is really drawn in.
    frmAbout* about = ShowAbout();
    // With the icon at x 8 and the box 279 wide, text may run to x 271, exactly where the designed
    // place of lblComments ends: 40 + 231.
    const int margin = about->imgIcon->x();
    for (const QLabel* label : about->findChildren<const QLabel*>()) {
        // A label without text, such as the icon's, has no line to measure, and wrapped text has
        // no single natural width.
        if (label->text().isEmpty() || label->wordWrap()) continue;
        const int end =
            label->x() + label->fontMetrics().boundingRect(QRect(), 0, label->text()).width();
        QVERIFY2(end <= about->width() - margin, qPrintable(QStringLiteral("%1 ends at %2 of %3")
                                                                .arg(label->objectName())
                                                                .arg(end)
                                                                .arg(about->width())));
    }
}

void tst_frmAbout::rulesTextIsExact() {
    // Ten lines ending in CR LF each; the last speaks of the centre whatever the options say.
    const char* const lines[] = {
        "Удалите как можно больше фишек.",
        "",
        "Правильными считаются ходы, при которых одна фишка прыгает",
        "через другую в вертикальном или горизонтальном направлении.",
        "",
        "Просто тащите одну фишку через другую.",
        "Фишка, через которую перепрыгнули исчезнет.",
        "",
        "Для того, чтобы выиграть вам необходимо оставить",
        "одну фишку в центре поля.",
    };
    QString expected;
    for (const char* line : lines) expected += QString::fromUtf8(line) + QStringLiteral("\r\n");
    QCOMPARE(rules::RulesText(), expected);
}

void tst_frmAbout::rulesOpenAsPlainInformationModalToOwner() {
    // Keeping the message in m_box lets BoxGone() and cleanup() treat it like the About box.
    QMessageBox* box = rules::ShowRules(m_owner);
    m_box = box;
    QVERIFY(box->isVisible());  // returned at once, the box showing
    QCOMPARE(box->text(), rules::RulesText());
    QCOMPARE(box->windowTitle(), QStringLiteral("Правила игры"));
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->parentWidget(), m_owner);
    // The game's own picture in place of the style's sign.
    QCOMPARE(box->iconPixmap().toImage(),
             pictures::MarbleIcon().pixmap(box->iconPixmap().size()).toImage());
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QVERIFY(BoxGone());
}

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file,
// so moc's output has to be compiled together with it.
HOPLET_WIDGET_TEST_MAIN(tst_frmAbout)
#include "tst_frmAbout.moc"

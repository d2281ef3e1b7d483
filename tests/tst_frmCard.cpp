// The layout chooser: preselection, the preview, OK, Отмена, one window, and keys pressing nothing.
#include <QHelpEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "layouts/frmCard.h"
#include "layouts/modLoad.h"
#include "tests/BoardText.h"
#include "tests/DesignedWindow.h"
#include "tests/LayoutTable.h"
#include "tests/WidgetTestMain.h"

namespace {

const QStringList kCorner{"1------", "-------", "--111--", "--101--",
                          "--111--", "-------", "------1"};
const QStringList kEmpty{"--000--", "--000--", "0000000", "0000000",
                         "0000000", "--000--", "--000--"};

/// The table as the loader leaves it: three layouts in file order, `curMap` current.
void FillTable(int curMap) {
    testing::SetLayouts({{QStringLiteral("Классика"), testing::kFullCross},
                         {QStringLiteral("Угол"), kCorner},
                         {QStringLiteral("Пусто"), kEmpty}},
                        curMap);
}

/// Empty when every pixel of the preview is blue exactly on the layout's marbles, else white.
QString PreviewMismatch(frmCard* card, const QStringList& lines) {
    const QImage image = card->Picture1->grab().toImage();
    if (image.size() != QSize(73, 73)) return QStringLiteral("preview is not 73 x 73");
    const board::Grid grid = testing::GridOf(lines);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y)
            for (int px = x * 73 / 7; px < (x + 1) * 73 / 7; ++px)
                for (int py = y * 73 / 7; py < (y + 1) * 73 / 7; ++py) {
                    const QColor want = grid[x][y] ? QColor(0, 0, 255) : QColor(Qt::white);
                    if (image.pixelColor(px, py) != want)
                        return QStringLiteral("cell %1,%2 at pixel %3,%4 is %5")
                            .arg(x)
                            .arg(y)
                            .arg(px)
                            .arg(py)
                            .arg(image.pixelColor(px, py).name());
                }
    return {};
}

/// Layout i of a long list: one marble on the i-th cell of the cross, and past the 33rd, that
/// marble and the centre, so that every layout draws a preview of its own.
QStringList LongListLayout(int i) {
    QStringList lines = kEmpty;
    int playable = 0;
    for (int cell = 0; cell < board::kCellCount; ++cell) {
        if (!board::IsPlayable(cell)) continue;
        if (playable++ == i % 33) lines[board::Row(cell)][board::Col(cell)] = u'1';
    }
    if (i >= 33) lines[3][3] = u'1';
    return lines;
}

void FillLongTable(int count) {
    testing::NamedLayouts layouts;
    for (int i = 0; i < count; ++i)
        layouts.append({QStringLiteral("Расстановка %1").arg(i + 1), LongListLayout(i)});
    testing::SetLayouts(layouts, 1);
}

/// The tooltip the list shows for a pointer resting on `row`, empty when none. A tooltip fades
/// out after a hide, so an earlier one is waited out first: a tooltip shown later is this one.
QString TooltipAt(frmCard* card, int row) {
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("an earlier tooltip stays");
    QListWidget* list = card->List1;
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void ClickRow(frmCard* card, int row) {
    QListWidget* list = card->List1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

}  // namespace

class tst_frmCard : public QObject {
    Q_OBJECT

private:
    QPointer<frmCard> m_card;
    int m_newGames = 0;
    int m_curMapAtNewGame = 0;

    frmCard* OpenCard() {
        m_card = frmCard::Open([this] {
            ++m_newGames;
            m_curMapAtNewGame = modLoad::State().CurMap;
        });
        return m_card;
    }
    /// Closed means deleted as well: the chooser keeps nothing between openings.
    bool CardGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_card.isNull();
    }

private Q_SLOTS:
    void init() {
        FillTable(1);
        m_newGames = 0;
        m_curMapAtNewGame = 0;
    }
    void cleanup() {
        QToolTip::hideText();
        if (m_card) m_card->close();
        QVERIFY(CardGone());
    }

    void openingPreselectsCurrentLayoutAndShowsIt_data();
    void openingPreselectsCurrentLayoutAndShowsIt();
    void clickingNameChangesOnlyThePreview();
    void okStartsTheChosenLayout_data();
    void okStartsTheChosenLayout();
    void cancelAndCloseBoxChangeNothing_data();
    void cancelAndCloseBoxChangeNothing();
    void secondOpenRaisesTheSameWindowUnchanged();
    void escAndEnterPressNeitherButton_data();
    void escAndEnterPressNeitherButton();
    void isAParentlessToolWindowThatKeepsTheRunGoing();
    void controlsSitWhereDesigned();
    void captionsFitTheirControls();
    void keyboardScrollsALongListAndThePreviewFollows_data();
    void keyboardScrollsALongListAndThePreviewFollows();
    void nameCutShortShowsWholeAsPlainTooltip_data();
    void nameCutShortShowsWholeAsPlainTooltip();
};

void tst_frmCard::openingPreselectsCurrentLayoutAndShowsIt_data() {
    QTest::addColumn<int>("curMap");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("full cross") << 1 << testing::kFullCross;
    QTest::newRow("marbles in the corners show blue there") << 2 << kCorner;
    QTest::newRow("all-empty layout is plain white") << 3 << kEmpty;
}

void tst_frmCard::openingPreselectsCurrentLayoutAndShowsIt() {
    // The list is the table in file order, the current layout selected and previewed.
    QFETCH(int, curMap);
    QFETCH(QStringList, lines);
    FillTable(curMap);
    frmCard* card = OpenCard();
    QCOMPARE(card->windowTitle(), QStringLiteral("Выбрать расстановку"));
    QCOMPARE(card->List1->count(), 3);
    QCOMPARE(card->List1->item(0)->text(), QStringLiteral("Классика"));
    QCOMPARE(card->List1->item(1)->text(), QStringLiteral("Угол"));
    QCOMPARE(card->List1->item(2)->text(), QStringLiteral("Пусто"));
    QCOMPARE(card->List1->selectedItems().size(), 1);
    QCOMPARE(card->List1->currentRow(), curMap - 1);
    QVERIFY(card->List1->item(curMap - 1)->isSelected());
    const QString mismatch = PreviewMismatch(card, lines);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void tst_frmCard::clickingNameChangesOnlyThePreview() {
    // Clicking names previews them; the game and the current layout stay as they were.
    frmCard* card = OpenCard();
    ClickRow(card, 1);
    QString mismatch = PreviewMismatch(card, kCorner);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    ClickRow(card, 2);
    mismatch = PreviewMismatch(card, kEmpty);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(modLoad::State().CurMap, 1);
    QCOMPARE(m_newGames, 0);

    QTest::mouseClick(card->Command1, Qt::LeftButton);
    QVERIFY(CardGone());
    QCOMPARE(modLoad::State().CurMap, 1);
    QCOMPARE(m_newGames, 0);

    card = OpenCard();
    QCOMPARE(card->List1->currentRow(), 0);
    mismatch = PreviewMismatch(card, testing::kFullCross);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void tst_frmCard::okStartsTheChosenLayout_data() {
    QTest::addColumn<int>("curMap");
    QTest::addColumn<int>("row");  // -1: nothing selected
    QTest::addColumn<int>("newCurMap");
    QTest::newRow("another layout") << 1 << 2 << 3;
    QTest::newRow("the first layout") << 3 << 0 << 1;
    QTest::newRow("the current layout again") << 2 << 1 << 2;
    QTest::newRow("nothing selected keeps the layout") << 2 << -1 << 2;
}

void tst_frmCard::okStartsTheChosenLayout() {
    // OK makes the selection current before the new game starts, then closes the chooser.
    QFETCH(int, curMap);
    QFETCH(int, row);
    QFETCH(int, newCurMap);
    FillTable(curMap);
    frmCard* card = OpenCard();
    if (row >= 0)
        ClickRow(card, row);
    else
        card->List1->clearSelection();
    QTest::mouseClick(card->Command2, Qt::LeftButton);
    QCOMPARE(m_newGames, 1);
    QCOMPARE(m_curMapAtNewGame, newCurMap);
    QCOMPARE(modLoad::State().CurMap, newCurMap);
    QVERIFY(CardGone());
}

void tst_frmCard::cancelAndCloseBoxChangeNothing_data() {
    QTest::addColumn<bool>("byCancel");
    QTest::newRow("Отмена") << true;
    QTest::newRow("close box") << false;
}

void tst_frmCard::cancelAndCloseBoxChangeNothing() {
    QFETCH(bool, byCancel);
    frmCard* card = OpenCard();
    ClickRow(card, 2);
    if (byCancel)
        QTest::mouseClick(card->Command1, Qt::LeftButton);
    else
        card->close();
    QVERIFY(CardGone());
    QCOMPARE(modLoad::State().CurMap, 1);
    QCOMPARE(m_newGames, 0);
}

void tst_frmCard::secondOpenRaisesTheSameWindowUnchanged() {
    // Choosing the menu item again brings the open chooser forward without loading it again.
    frmCard* card = OpenCard();
    ClickRow(card, 2);
    QCOMPARE(frmCard::Open([] {}), card);
    QCOMPARE(card->List1->count(), 3);
    QCOMPARE(card->List1->currentRow(), 2);
    const QString mismatch = PreviewMismatch(card, kEmpty);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(modLoad::State().CurMap, 1);
}

void tst_frmCard::escAndEnterPressNeitherButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void tst_frmCard::escAndEnterPressNeitherButton() {
    QFETCH(int, key);
    frmCard* card = OpenCard();
    QApplication::setActiveWindow(card);
    ClickRow(card, 1);
    QCOMPARE(QApplication::focusWidget(), card->List1);
    QTest::keyClick(card->List1, Qt::Key(key));
    QVERIFY(!CardGone());
    QVERIFY(card->isVisible());
    QCOMPARE(modLoad::State().CurMap, 1);
    QCOMPARE(m_newGames, 0);
}

void tst_frmCard::isAParentlessToolWindowThatKeepsTheRunGoing() {
    // It may outlive the main window, so it has no parent, no task-bar entry, and the run
    // goes on while it is open.
    frmCard* card = OpenCard();
    QVERIFY(card->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!card->parentWidget());
    QCOMPARE(card->windowType(), Qt::Tool);
    QVERIFY(card->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!card->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!card->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(card->size(), QSize(239, 215));
    QCOMPARE(card->minimumSize(), card->maximumSize());
    for (QPushButton* button : card->findChildren<QPushButton*>()) {
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
    }
    card->close();
    QVERIFY(CardGone());
}

void tst_frmCard::controlsSitWhereDesigned() {
    const QStringList wrong = testing::Misplaced(OpenCard(), {{"List1", {8, 8, 145, 199}},
                                                              {"Picture1", {160, 8, 73, 73}},
                                                              {"Command2", {160, 88, 73, 25}},
                                                              {"Command1", {160, 120, 73, 25}}});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_frmCard::captionsFitTheirControls() {
    const QStringList misfits = testing::CaptionMisfits(OpenCard());
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
}

void tst_frmCard::keyboardScrollsALongListAndThePreviewFollows_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Down, one layout at a time") << int(Qt::Key_Down);
    QTest::newRow("End") << int(Qt::Key_End);
}

void tst_frmCard::keyboardScrollsALongListAndThePreviewFollows() {
    // The shipped list is longer than the box: the keys reach its last name, the list scrolls
    // to keep the selection in sight, and the preview shows each layout the keys select.
    QFETCH(int, key);
    const int count = 45;
    FillLongTable(count);
    frmCard* card = OpenCard();
    QListWidget* list = card->List1;
    QApplication::setActiveWindow(card);
    list->setFocus();
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QTest::keyClick(list, Qt::Key(key));
    if (key == Qt::Key_Down) {
        QCOMPARE(list->currentRow(), 1);
        const QString mismatch = PreviewMismatch(card, LongListLayout(1));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        for (int i = 2; i < count; ++i) QTest::keyClick(list, Qt::Key_Down);
    }
    QCOMPARE(list->currentRow(), count - 1);
    QVERIFY(list->item(count - 1)->isSelected());
    QVERIFY(list->verticalScrollBar()->value() > 0);
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(count - 1))));
    const QString mismatch = PreviewMismatch(card, LongListLayout(count - 1));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(modLoad::State().CurMap, 1);
    QCOMPARE(m_newGames, 0);
}

void tst_frmCard::nameCutShortShowsWholeAsPlainTooltip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("tooltip");
    const QString tail = QStringLiteral(" и ещё много слов, которым в списке нет места");
    QTest::newRow("short name, whole in the list") << QStringLiteral("<b>x</b>") << 1 << false;
    QTest::newRow("long name") << QStringLiteral("Очень длинное название") + tail << 1 << true;
    QTest::newRow("long name first, setting the rows' size")
        << QStringLiteral("Очень длинное название") + tail << 0 << true;
    QTest::newRow("bold tag") << QStringLiteral("<b>x</b>") + tail << 1 << true;
    QTest::newRow("image tag")
        << QStringLiteral("<img src=\"/usr/share/pixmaps/debian-logo.png\">") + tail << 1 << true;
    QTest::newRow("entity") << QStringLiteral("&lt; &amp;") + tail << 1 << true;
}

void tst_frmCard::nameCutShortShowsWholeAsPlainTooltip() {
    // A name the list cuts short can still be read whole, exactly as written: a tooltip that
    // looks like markup would be drawn as markup, a tag vanishing or an image loading.
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(bool, tooltip);
    testing::NamedLayouts layouts{{QStringLiteral("Классика"), testing::kFullCross},
                                  {QStringLiteral("Угол"), kCorner}};
    layouts[row].first = name;
    testing::SetLayouts(layouts, 1);
    frmCard* card = OpenCard();
    QCOMPARE(card->List1->item(row)->text(), name);
    const QString tip = TooltipAt(card, row);
    if (!tooltip) {
        QVERIFY2(tip.isEmpty(), qPrintable(tip));
        return;
    }
    QVERIFY(!tip.isEmpty());
    // A tooltip label reads such text as rich text; what it then shows is the name, brackets
    // and all, on one line.
    QVERIFY(Qt::mightBeRichText(tip));
    QCOMPARE(QTextDocumentFragment::fromHtml(tip).toPlainText(), name);
    QVERIFY(!tip.contains(QStringLiteral("<b>")));
    QVERIFY(!tip.contains(QStringLiteral("<img")));
}

HOPLET_WIDGET_TEST_MAIN(tst_frmCard)
#include "tst_frmCard.moc"

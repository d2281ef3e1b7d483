// Buttons without a default role: Enter presses the one that has the focus, and nothing else.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/WidgetTestMain.h"
#include "widgets/Buttons.h"

class tst_Buttons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterPressesOnlyTheFocusedButton_data() {
        QTest::addColumn<int>("focused");  // 0: the text box, 1 or 2: that button
        QTest::addColumn<int>("key");
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            const char* name = key == Qt::Key_Return ? "Return" : "Enter";
            QTest::addRow("%s in the text box", name) << 0 << key;
            QTest::addRow("%s on the first button", name) << 1 << key;
            QTest::addRow("%s on the second button", name) << 2 << key;
        }
    }
    void enterPressesOnlyTheFocusedButton() {
        // A dialog makes its buttons default by itself: Enter in its text box would press one.
        QFETCH(int, focused);
        QFETCH(int, key);
        QDialog dialog;
        auto* text = new QLineEdit(&dialog);
        QPushButton* buttons[] = {new QPushButton(QStringLiteral("OK"), &dialog),
                                  new QPushButton(QStringLiteral("Отмена"), &dialog)};
        int pressed[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            buttons::EnterPressesOnlyWhenFocused(buttons[i]);
            connect(buttons[i], &QPushButton::clicked, this, [&pressed, i] { ++pressed[i]; });
        }
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QWidget* target = focused == 0 ? static_cast<QWidget*>(text) : buttons[focused - 1];
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(pressed[0], focused == 1 ? 1 : 0);
        QCOMPARE(pressed[1], focused == 2 ? 1 : 0);
        QVERIFY(dialog.isVisible());
        for (QPushButton* button : buttons) {
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        }
    }
};

HOPLET_WIDGET_TEST_MAIN(tst_Buttons)
#include "tst_Buttons.moc"

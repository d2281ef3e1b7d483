// The options dialog: shows the flags, sets each at its click, and closes only as designed.
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "settings/Options.h"
#include "settings/frmOptions.h"
#include "settings/frmRecord.h"
#include "tests/DesignedWindow.h"
#include "tests/MemoryStore.h"
#include "tests/WidgetTestMain.h"

namespace {

struct Flags {
    bool SoundOn, FinishAtLast, ShowMessage;
    friend bool operator==(const Flags&, const Flags&) = default;
};

Flags Current() {
    const settings::ProgramState& p = settings::Program();
    return {p.SoundOn, p.FinishAtLast, p.ShowMessage};
}

void SetFlags(Flags f) {
    settings::ProgramState& p = settings::Program();
    p.SoundOn = f.SoundOn;
    p.FinishAtLast = f.FinishAtLast;
    p.ShowMessage = f.ShowMessage;
}

// QCOMPARE prints a mismatch through this.
char* toString(const Flags& f) {
    return QTest::toString(QStringLiteral("sound %1, at last %2, message %3")
                               .arg(f.SoundOn)
                               .arg(f.FinishAtLast)
                               .arg(f.ShowMessage));
}

}  // namespace

Q_DECLARE_METATYPE(Flags)

class tst_frmOptions : public QObject {
    Q_OBJECT

private:
    QWidget* m_owner = nullptr;
    QPointer<frmOptions> m_dialog;

    frmOptions* OpenDialog() {
        m_dialog = frmOptions::Open(m_owner);
        return m_dialog;
    }
    /// Closed means deleted as well: nothing of the dialog outlives its closing.
    bool DialogGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_dialog.isNull();
    }

private Q_SLOTS:
    void init() {
        settings::SetDefaultFlags();
        m_owner = new QWidget;
        m_owner->show();
    }
    void cleanup() {
        delete m_dialog;
        delete m_owner;
    }

    void firstOpeningShowsDefaults();
    void dialogShowsFlagsAndKeepsThemWithoutClick_data();
    void dialogShowsFlagsAndKeepsThemWithoutClick();
    void eachButtonSetsItsFlagAtOnce_data();
    void eachButtonSetsItsFlagAtOnce();
    void onlyEnterOnFocusedOkCloses_data();
    void onlyEnterOnFocusedOkCloses();
    void blocksOnlyItsOwnerAndIsAToolWindow();
    void nameWindowStaysUsableBesideIt();
    void controlsSitWhereDesigned();
    void captionsFitTheirControls();
};

void tst_frmOptions::firstOpeningShowsDefaults() {
    // A run starts with sound on, the centre rule and no loss message.
    frmOptions* d = OpenDialog();
    QCOMPARE(d->windowTitle(), QStringLiteral("Опции"));
    QCOMPARE(d->optOn->isChecked(), true);
    QCOMPARE(d->optOff->isChecked(), false);
    QCOMPARE(d->optFinish1->isChecked(), false);
    QCOMPARE(d->optFinish2->isChecked(), true);
    QCOMPARE(d->optMessage->isChecked(), false);
    QCOMPARE(d->optNoMess->isChecked(), true);
    QCOMPARE(d->optFinish2->text(), QStringLiteral("Конец при одной фишке в центре"));
    QCOMPARE(d->optNoMess->text(), QStringLiteral("Не отображать сообщение"));
    QCOMPARE(d->optOn->text(), QStringLiteral("Включён"));
}

void tst_frmOptions::dialogShowsFlagsAndKeepsThemWithoutClick_data() {
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<bool>("byOk");
    for (int bits = 0; bits < 8; ++bits) {
        const Flags f{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        for (bool byOk : {true, false})
            QTest::addRow("flags %d, %s", bits, byOk ? "OK" : "close box") << f << byOk;
    }
}

void tst_frmOptions::dialogShowsFlagsAndKeepsThemWithoutClick() {
    // Opening selects each flag's own button, and closing without a click changes no flag.
    QFETCH(Flags, flags);
    QFETCH(bool, byOk);
    SetFlags(flags);
    frmOptions* d = OpenDialog();
    QCOMPARE(d->optOn->isChecked(), flags.SoundOn);
    QCOMPARE(d->optOff->isChecked(), !flags.SoundOn);
    QCOMPARE(d->optFinish1->isChecked(), flags.FinishAtLast);
    QCOMPARE(d->optFinish2->isChecked(), !flags.FinishAtLast);
    QCOMPARE(d->optMessage->isChecked(), flags.ShowMessage);
    QCOMPARE(d->optNoMess->isChecked(), !flags.ShowMessage);
    if (byOk)
        QTest::mouseClick(d->cmdExitForm, Qt::LeftButton);
    else
        d->close();
    QVERIFY(DialogGone());
    QCOMPARE(Current(), flags);
}

void tst_frmOptions::eachButtonSetsItsFlagAtOnce_data() {
    QTest::addColumn<Flags>("before");
    QTest::addColumn<QString>("button");
    QTest::addColumn<Flags>("after");
    const Flags defaults{true, false, false};
    const Flags flipped{false, true, true};
    QTest::newRow("optOff") << defaults << "optOff" << Flags{false, false, false};
    QTest::newRow("optOn") << flipped << "optOn" << Flags{true, true, true};
    QTest::newRow("optFinish1") << defaults << "optFinish1" << Flags{true, true, false};
    QTest::newRow("optFinish2") << flipped << "optFinish2" << Flags{false, false, true};
    QTest::newRow("optMessage") << defaults << "optMessage" << Flags{true, false, true};
    QTest::newRow("optNoMess") << flipped << "optNoMess" << Flags{false, true, false};
    QTest::newRow("optOn already on") << defaults << "optOn" << defaults;
}

void tst_frmOptions::eachButtonSetsItsFlagAtOnce() {
    // A click applies at once, and closing by the close box keeps it: there is no cancelling.
    QFETCH(Flags, before);
    QFETCH(QString, button);
    QFETCH(Flags, after);
    SetFlags(before);
    frmOptions* d = OpenDialog();
    auto* option = d->findChild<QRadioButton*>(button);
    QVERIFY(option);
    // On the indicator: only the indicator and the caption take a click.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    QVERIFY(option->isChecked());
    QCOMPARE(Current(), after);
    d->close();
    QVERIFY(DialogGone());
    QCOMPARE(Current(), after);
}

void tst_frmOptions::onlyEnterOnFocusedOkCloses_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    for (const char* name : {"optOn", "optFinish2", "optNoMess", "cmdExitForm"}) {
        QTest::addRow("Esc on %s", name) << name << int(Qt::Key_Escape) << false;
        const bool ok = qstrcmp(name, "cmdExitForm") == 0;
        QTest::addRow("Return on %s", name) << name << int(Qt::Key_Return) << ok;
        QTest::addRow("Enter on %s", name) << name << int(Qt::Key_Enter) << ok;
    }
}

void tst_frmOptions::onlyEnterOnFocusedOkCloses() {
    // OK has no default or cancel role: Esc never closes, Enter only with OK focused.
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    frmOptions* d = OpenDialog();
    QApplication::setActiveWindow(d);
    auto* target = d->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(DialogGone(), closes);
    QCOMPARE(Current(), (Flags{true, false, false}));
}

void tst_frmOptions::blocksOnlyItsOwnerAndIsAToolWindow() {
    // Modal to the main window alone, so a chooser or name window open beside it stays usable.
    frmOptions* d = OpenDialog();
    QVERIFY(d->isVisible());  // open() returned with the dialog showing
    QCOMPARE(d->windowModality(), Qt::WindowModal);
    QCOMPARE(d->parentWidget(), m_owner);
    QCOMPARE(d->windowType(), Qt::Tool);
    QVERIFY(d->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!d->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(d->size(), QSize(248, 255));
    QCOMPARE(d->minimumSize(), d->maximumSize());
    for (QPushButton* button : d->findChildren<QPushButton*>()) {
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
    }
}

void tst_frmOptions::nameWindowStaysUsableBesideIt() {
    // Clicks routed like a real pointer: the owner is blocked, a parentless window is not.
    auto* ownerButton = new QPushButton(QStringLiteral("x"), m_owner);
    ownerButton->setGeometry(0, 0, 60, 30);
    ownerButton->show();
    int ownerClicks = 0;
    connect(ownerButton, &QPushButton::clicked, this, [&ownerClicks] { ++ownerClicks; });
    OpenDialog();
    const auto best = std::make_shared<settings::Record>(std::make_shared<testing::MemoryStore>());
    QPointer<frmRecord> record = frmRecord::ShowRecord(best, m_owner);

    QTest::mouseClick(m_owner->windowHandle(), Qt::LeftButton, {}, QPoint(30, 15));
    QCOMPARE(ownerClicks, 0);
    QTest::mouseClick(record->windowHandle(), Qt::LeftButton, {},
                      record->Command1->geometry().center());
    QCOMPARE(best->RecName(), QStringLiteral("Игрок 1"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(record.isNull());
}

void tst_frmOptions::controlsSitWhereDesigned() {
    const QStringList wrong =
        testing::Misplaced(OpenDialog(), {{"fraSound", {8, 8, 233, 65}},
                                          {"optOn", {8, 16, 209, 17}, "fraSound"},
                                          {"optOff", {8, 40, 209, 17}, "fraSound"},
                                          {"fraEndCondition", {8, 80, 233, 65}},
                                          {"optFinish1", {8, 16, 193, 17}, "fraEndCondition"},
                                          // Widened from 201 so that its caption fits.
                                          {"optFinish2", {8, 40, 225, 17}, "fraEndCondition"},
                                          {"fraEnd", {8, 152, 233, 65}},
                                          {"optMessage", {8, 16, 209, 17}, "fraEnd"},
                                          {"optNoMess", {8, 40, 217, 17}, "fraEnd"},
                                          {"cmdExitForm", {176, 224, 65, 25}}});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_frmOptions::captionsFitTheirControls() {
    // No caption is cut off in the font the dialog really uses.
    const QStringList misfits = testing::CaptionMisfits(OpenDialog());
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
}

HOPLET_WIDGET_TEST_MAIN(tst_frmOptions)
#include "tst_frmOptions.moc"

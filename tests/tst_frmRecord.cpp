// The name window: the suggested name, confirming (the pair stored at once), closing, one
// window for two records.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "settings/frmRecord.h"
#include "tests/DesignedWindow.h"
#include "tests/MemoryStore.h"
#include "tests/WidgetTestMain.h"

namespace {

const QString kMinTime = QString::fromLatin1(settings::kMinTimeKey);
const QString kRecName = QString::fromLatin1(settings::kRecNameKey);
constexpr int32_t kTime = 1234;  // the best time the window is opened for

/// Types text key by key; QTest's own typing knows only ASCII.
void Type(QWidget* target, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

}  // namespace

class tst_frmRecord : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<testing::MemoryStore> m_store;
    std::shared_ptr<settings::Record> m_record;
    QPointer<frmRecord> m_window;

    /// A win in `minTime` sixtieths, and the name window opened for the record it holds.
    frmRecord* Show(int32_t minTime = kTime) {
        m_record->NewBest(minTime);
        m_window = frmRecord::ShowRecord(m_record);
        return m_window;
    }
    /// The one write made, as the pair it stored.
    settings::StoredValues OnlyWrite() const {
        return m_store->writes.size() == 1 ? m_store->writes.front() : settings::StoredValues();
    }
    /// Closed means deleted as well: the next record gets a fresh window.
    bool WindowGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_window.isNull();
    }
    void Retype(const QString& text) {
        m_window->Text1->clear();
        Type(m_window->Text1, text);
        QCOMPARE(m_window->Text1->text(), text);
    }

private Q_SLOTS:
    void init() {
        m_store = std::make_shared<testing::MemoryStore>();
        m_store->values = {{kMinTime, QStringLiteral("5000")},
                           {kRecName, QStringLiteral("Прежний")}};
        m_record = std::make_shared<settings::Record>(m_store);
        m_record->Read();
    }
    void cleanup() {
        if (m_window) m_window->close();
        QVERIFY(WindowGone());
    }

    void opensWithSuggestedNameAndFocus();
    void confirmTakesTheTextExactly_data();
    void confirmTakesTheTextExactly();
    void nameHasNoLengthLimit();
    void closeBoxLeavesTheName();
    void enterAndEscDoNothing_data();
    void enterAndEscDoNothing();
    void secondRecordShowsTheSameWindowWithItsText();
    void betterTimeStoredMeanwhileKeepsItsName();
    void failedStoreAtOkIsToldAndKeepsThePair();
    void isAParentlessToolWindowThatKeepsTheRunGoing();
    void controlsSitWhereDesigned();
    void captionsFitTheirControls();
};

void tst_frmRecord::opensWithSuggestedNameAndFocus() {
    // Every opening suggests "Игрок 1", not the last name, with the typing in the text box.
    frmRecord* w = Show();
    QApplication::setActiveWindow(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Рекорд !!!"));
    QCOMPARE(w->Label1->text(), QStringLiteral("Введите ваше имя:"));
    QCOMPARE(w->Text1->text(), QStringLiteral("Игрок 1"));
    QCOMPARE(QApplication::focusWidget(), w->Text1);
    Type(w->Text1, QStringLiteral("Вера"));
    QCOMPARE(w->Text1->text(), QStringLiteral("Вера"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QVERIFY(WindowGone());
    QCOMPARE(Show()->Text1->text(), QStringLiteral("Игрок 1"));
}

void tst_frmRecord::confirmTakesTheTextExactly_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("a name") << QStringLiteral("Анна");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces kept") << QStringLiteral("  Пётр Иванов  ");
    QTest::newRow("markup kept as text") << QStringLiteral("<b>Ива</b> & Co");
}

void tst_frmRecord::confirmTakesTheTextExactly() {
    QFETCH(QString, typed);
    Show();
    Retype(typed);
    QTest::mouseClick(m_window->Command1, Qt::LeftButton);
    QVERIFY(WindowGone());
    QCOMPARE(m_record->RecName(), typed);
    // On disk at once, the name with the time it was asked for, in one write.
    QCOMPARE(OnlyWrite(), settings::StoredValues({{kMinTime, "1234"}, {kRecName, typed}}));
}

void tst_frmRecord::nameHasNoLengthLimit() {
    // Beyond a line edit's usual cap of 32767 characters.
    const QString longName(40000, QChar(0x0416));
    frmRecord* w = Show();
    w->Text1->setText(longName);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(m_record->RecName(), longName);
}

void tst_frmRecord::closeBoxLeavesTheName() {
    frmRecord* w = Show();
    Retype(QStringLiteral("Новый"));
    w->close();
    QVERIFY(WindowGone());
    QCOMPARE(m_record->RecName(), QStringLiteral("Прежний"));
    QVERIFY(m_store->writes.isEmpty());
}

void tst_frmRecord::enterAndEscDoNothing_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void tst_frmRecord::enterAndEscDoNothing() {
    // OK has no default or cancel role: only its click confirms.
    QFETCH(int, key);
    frmRecord* w = Show();
    QApplication::setActiveWindow(w);
    Retype(QStringLiteral("Маша"));
    QTest::keyClick(w->Text1, Qt::Key(key));
    QVERIFY(!WindowGone());
    QVERIFY(w->isVisible());
    QCOMPARE(w->Text1->text(), QStringLiteral("Маша"));
    QCOMPARE(m_record->RecName(), QStringLiteral("Прежний"));
    QVERIFY(m_store->writes.isEmpty());
}

void tst_frmRecord::secondRecordShowsTheSameWindowWithItsText() {
    // Two records before a name is given: one window, one name, stored with the newer time.
    frmRecord* first = Show();
    Retype(QStringLiteral("Саша"));
    QCOMPARE(Show(1000), first);
    QCOMPARE(first->Text1->text(), QStringLiteral("Саша"));
    QCOMPARE(first->MinTime(), 1000);
    QVERIFY(first->isVisible());
    QTest::mouseClick(first->Command1, Qt::LeftButton);
    QVERIFY(WindowGone());
    QCOMPARE(m_record->RecName(), QStringLiteral("Саша"));
    QCOMPARE(OnlyWrite(), settings::StoredValues({{kMinTime, "1000"}, {kRecName, "Саша"}}));
}

void tst_frmRecord::betterTimeStoredMeanwhileKeepsItsName() {
    // Another copy of the game stored a better time while the window was open: the name typed
    // here must not go under that time (the rules' table lives in tst_Record).
    frmRecord* w = Show();
    m_store->values = {{kMinTime, QStringLiteral("900")}, {kRecName, QStringLiteral("Другой")}};
    Retype(QStringLiteral("Поздний"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QVERIFY(WindowGone());
    QVERIFY(m_store->writes.isEmpty());
    QCOMPARE(m_store->values.value(kRecName), QStringLiteral("Другой"));
}

void tst_frmRecord::failedStoreAtOkIsToldAndKeepsThePair() {
    // A store that cannot take the pair does not keep the window open: the record is told of
    // the failure at once and keeps the name with its time for the next try.
    m_store->failWrites = true;
    QList<settings::Record::Next> told;
    connect(m_record.get(), &settings::Record::Told, this,
            [&told](const settings::WriteOutcome&, settings::Record::Next next) { told << next; });
    frmRecord* w = Show();
    Retype(QStringLiteral("Неудачник"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QVERIFY(WindowGone());
    QCOMPARE(told, QList<settings::Record::Next>{settings::Record::Next::RetryAtExit});
    QVERIFY(m_record->Pending());
    QCOMPARE(m_record->RecName(), QStringLiteral("Неудачник"));
    QCOMPARE(m_record->MinTime(), kTime);
    m_store->failWrites = false;
    QVERIFY(m_record->Unload().Done());
    QCOMPARE(OnlyWrite(), settings::StoredValues({{kMinTime, "1234"}, {kRecName, "Неудачник"}}));
    QVERIFY(!m_record->Pending());
}

void tst_frmRecord::isAParentlessToolWindowThatKeepsTheRunGoing() {
    // It may outlive the main window, so it has no parent, no task-bar entry, and the run
    // goes on while it is open; a second call shows the same window.
    frmRecord* w = Show();
    QCOMPARE(Show(), w);
    QVERIFY(w->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!w->parentWidget());
    QCOMPARE(w->windowType(), Qt::Tool);
    QVERIFY(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->size(), QSize(305, 57));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!w->Command1->autoDefault());
    QVERIFY(!w->Command1->isDefault());
    w->close();
    QVERIFY(WindowGone());
}

void tst_frmRecord::controlsSitWhereDesigned() {
    const QStringList wrong = testing::Misplaced(
        Show(),
        {{"Label1", {8, 8, 209, 17}}, {"Text1", {8, 32, 209, 19}}, {"Command1", {224, 8, 73, 41}}});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void tst_frmRecord::captionsFitTheirControls() {
    const QStringList misfits = testing::CaptionMisfits(Show());
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
}

HOPLET_WIDGET_TEST_MAIN(tst_frmRecord)
#include "tst_frmRecord.moc"

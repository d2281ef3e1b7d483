// The main window: startup, drawing the board, the drag, undo and redo by click, the move handle,
// the exit picture, the end announcements and the unload.
#include "app/frmHoplet.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <bitset>
#include <chrono>
#include <cstdio>

#include "app/MoveHandle.h"
#include "app/Pictures.h"
#include "app/Rules.h"
#include "app/Signals.h"
#include "app/frmAbout.h"
#include "layouts/frmCard.h"
#include "layouts/modLoad.h"
#include "settings/Options.h"
#include "settings/frmOptions.h"
#include "settings/frmRecord.h"
#include "widgets/Caption.h"
#include "widgets/Platform.h"

using board::Outcome;
using pictures::Picture;

namespace {

const QColor kBackground(255, 255, 192);
const QColor kBorderColour(0, 0, 255);
const QColor kKeyCursorColour(0, 0, 0);
const QColor kKeyPickColour(0, 160, 0);
/// The keyboard cursor's square lies this far around a cell, inside the gap to the next one.
constexpr int kKeyCursorMargin = 5;
constexpr int kAnnouncementMs = 2000;

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QLabel* MakeAnnouncement(QWidget* parent, const QString& text, const QColor& colour) {
    auto* label = new QLabel(parent);
    // Marked before its text is set: a screen reader speaks it when it shows.
    accessibility::MarkNotification(label);
    label->setText(text);
    label->setGeometry(frmHoplet::ToWindow(QRect(96, 184, 297, 33)));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSizeF(18);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}

QRect KeyCursorRect(int i) {
    return frmHoplet::CellRect(i).adjusted(-kKeyCursorMargin, -kKeyCursorMargin, kKeyCursorMargin,
                                           kKeyCursorMargin);
}

QString CellLabel(int i) {
    return QStringLiteral("%1%2").arg(QChar(u'a' + board::Col(i))).arg(board::Row(i) + 1);
}

/// The counter as a screen reader says it; "%1" is the number shown.
const QString kMarblesLeftName = QStringLiteral("Осталось фишек: %1");

QString MarblesLeftText(int n) {
    return kMarblesLeftName.arg(n);
}

/// Holds the record for as long as its parent lives.
class RecordKeeper : public QObject {
public:
    RecordKeeper(std::shared_ptr<settings::Record> record, QObject* parent)
        : QObject(parent), m_record(std::move(record)) {}

private:
    std::shared_ptr<settings::Record> m_record;
};

/// Tells the player of every write of the record that did not land: a message window of its
/// own, which outlives the main window and keeps the run going while it is open, or the
/// terminal when the run is ending on a signal and no window would be seen.
void TellFailuresOf(const std::shared_ptr<settings::Record>& record) {
    const std::weak_ptr<settings::Record> weak = record;
    QObject::connect(record.get(), &settings::Record::Told, record.get(),
                     [weak](const settings::WriteOutcome& outcome, settings::Record::Next next) {
                         const QString text = settings::FailureText(outcome, next);
                         const std::shared_ptr<settings::Record> alive = weak.lock();
                         if (endSignals::Ending() || !alive) {
                             std::fputs(qPrintable(text + u'\n'), stderr);
                             return;
                         }
                         auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Хоплет"),
                                                     text, QMessageBox::Ok);
                         box->setObjectName(QStringLiteral("RecordNotSaved"));
                         box->setAttribute(Qt::WA_DeleteOnClose);
                         // Paths come from the system: never read as markup.
                         box->setTextFormat(Qt::PlainText);
                         // A fixed window: on Wayland it gets a caption with no maximise.
                         caption::AddWhereMissing(box);
                         // The record lives while the player is told of it, so that the write
                         // waiting for another writer is still tried, and its last try comes when
                         // the box closes.
                         new RecordKeeper(alive, box);
                         if (next == settings::Record::Next::StillTrying)
                             QObject::connect(alive.get(), &settings::Record::Landed, box,
                                              &QWidget::close);
                         box->show();
                     });
}

}  // namespace

frmHoplet::frmHoplet(Services services)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_services(std::move(services)) {
    if (!m_services.PlayWave) m_services.PlayWave = modSound::PlayWave;
    if (!m_services.Clock) m_services.Clock = SteadyMilliseconds;
    if (!m_services.Store) m_services.Store = settings::MakeUserStore();

    // Logical pixels throughout: at any device pixel ratio the shape, the ring, the board and
    // the pictures scale together.
    setFixedSize(kWindowSize, kWindowSize);
    setMask(QRegion(kShapeRect, QRegion::Ellipse));
    // A mask clips the drawing only where the window system honours it for the eye too (X11);
    // on Wayland it is only the input region. Translucent, with a backdrop that is transparent
    // outside the mask, the window is round everywhere, and looks the same on X11.
    setAttribute(Qt::WA_TranslucentBackground);

    BuildMenu();
    BuildControls();
    // The board takes the keys: it is the window's only focus.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    m_record = std::make_shared<settings::Record>(m_services.Store);
    TellFailuresOf(m_record);
    m_record->Read();
    settings::SetDefaultFlags();
    NewGame();
}

frmHoplet::~frmHoplet() {
    if (m_dragging) EndDrag();
}

void frmHoplet::BuildMenu() {
    menuBar = new QMenuBar(this);
    menuBar->setNativeMenuBar(false);
    // The bar shows through the circle only near its top; the ring passes behind it.
    QPalette clear = menuBar->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    menuBar->setPalette(clear);

    // The spacers around "Игра" are blank: named, so that they can be told apart all the same.
    a = menuBar->addAction(QString(70, QLatin1Char(' ')));
    a->setObjectName(QStringLiteral("a"));
    a->setEnabled(false);
    mnuGame = menuBar->addMenu(QStringLiteral("&Игра"));
    b = menuBar->addAction(QString(51, QLatin1Char(' ')));
    b->setObjectName(QStringLiteral("b"));
    b->setEnabled(false);

    mnuAbout = mnuGame->addAction(QStringLiteral("О программе"));
    mnuInstructions = mnuGame->addAction(QStringLiteral("Инструкции"));
    mnuNewGame = mnuGame->addAction(QStringLiteral("Новая игра"));
    mnuNewGame->setShortcut(QKeySequence(Qt::Key_F2));
    mnuNewGame->setShortcutContext(Qt::WindowShortcut);
    addAction(mnuNewGame);  // F2 works while the window has the focus, menu closed
    mnuRedo = mnuGame->addAction(QStringLiteral("Повторить        (Shift+click)"));
    mnuUndo = mnuGame->addAction(QStringLiteral("Отменить          (Ctrl+click)"));
    mnuSelCrt = mnuGame->addAction(QStringLiteral("Выбрать вид"));
    mnuOpt = mnuGame->addAction(QStringLiteral("Опции"));
    mnuExit = mnuGame->addAction(QStringLiteral("Выход"));

    connect(mnuAbout, &QAction::triggered, this, [this] {
        auto* about = new frmAbout(this);
        FocusBackAfter(about);
        about->ShowAboutForm(QStringLiteral("Хоплет"), windowIcon());
    });
    connect(mnuInstructions, &QAction::triggered, this,
            [this] { FocusBackAfter(rules::ShowRules(this)); });
    connect(mnuNewGame, &QAction::triggered, this, &frmHoplet::NewGame);
    connect(mnuRedo, &QAction::triggered, this, &frmHoplet::RedoMove);
    connect(mnuUndo, &QAction::triggered, this, &frmHoplet::UndoMove);
    connect(mnuSelCrt, &QAction::triggered, this, [this] {
        FocusBackAfter(frmCard::Open(
            [window = QPointer<frmHoplet>(this)] {
                if (window) window->NewGame();
            },
            this));
    });
    connect(mnuOpt, &QAction::triggered, this, [this] { FocusBackAfter(frmOptions::Open(this)); });
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    // Place the bar in the band just above the client area, with "Игра" over the circle's
    // centre line, where the circle is widest within that band. The bar is as wide as its
    // entries, so none of them folds into an overflow button; what lies past the window is
    // clipped.
    const QSize hint = menuBar->sizeHint();
    menuBar->resize(hint);
    const QRect game = menuBar->actionGeometry(mnuGame->menuAction());
    const int centreX = kShapeRect.left() + kShapeRect.width() / 2;
    menuBar->move(centreX - game.center().x(), kClientOrigin.y() - hint.height());
}

void frmHoplet::FocusBackAfter(QWidget* window) {
    // Without a window manager the focus falls to the root window when a window closes, and the
    // board would hear no key until a click. A window manager, or another window of the program
    // that holds the focus, is left to itself. (Opened again while open, a window is watched
    // twice: the second look finds the focus given.)
    connect(window, &QObject::destroyed, this, [this] {
        if (isVisible() && !QApplication::activeWindow()) activateWindow();
    });
}

void frmHoplet::BuildControls() {
    lblMarblesLeft = new QLabel(this);
    // Named before its first text, which builds its accessible object: a screen reader says
    // what the number counts.
    accessibility::SetName(lblMarblesLeft, kMarblesLeftName);
    lblMarblesLeft->setText(QStringLiteral("32"));
    lblMarblesLeft->resize(17, 17);
    lblMarblesLeft->setAlignment(Qt::AlignCenter);
    QPalette palette = lblMarblesLeft->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ButtonText));
    lblMarblesLeft->setPalette(palette);
    // It sits inside a hole: presses and drops over it belong to the marble or hole beneath.
    lblMarblesLeft->setAttribute(Qt::WA_TransparentForMouseEvents);

    imgMove = new MoveHandle(this);
    imgMove->move(ToWindow(QRect(104, 72, 32, 32)).topLeft());
    imgExit = new pictures::PictureButton(Picture::Exit, this);
    imgExit->move(ToWindow(QRect(336, 72, 32, 32)).topLeft());
    connect(imgExit, &QAbstractButton::clicked, this, &QWidget::close);
    accessibility::SetName(imgExit, QStringLiteral("Выход"));
    accessibility::SetName(imgMove, QStringLiteral("Перемещение окна"));
    m_notice = new accessibility::Notice(this);

    lblWon = MakeAnnouncement(this, QStringLiteral("Вы выиграли"), QColor(192, 0, 0));
    lblLOSE = MakeAnnouncement(this, QStringLiteral("Вы проиграли"), QColor(0, 64, 0));

    tmrWon = new QTimer(this);
    tmrLose = new QTimer(this);
    for (QTimer* timer : {tmrWon, tmrLose}) {
        timer->setInterval(kAnnouncementMs);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(tmrWon, &QTimer::timeout, this, &frmHoplet::tmrWon_Timer);
    connect(tmrLose, &QTimer::timeout, this, &frmHoplet::tmrLose_Timer);
}

QRect frmHoplet::CellRect(int i) {
    const board::Point p = board::CellPos(i);
    return ToWindow(QRect(p.X, p.Y, board::kImageSize, board::kImageSize));
}

bool frmHoplet::Announcing() const {
    return tmrWon->isActive() || tmrLose->isActive();
}

void frmHoplet::NewGame() {
    if (m_dragging) EndDrag();
    if (modLoad::State().MapCount() == 0) return;
    SetKeyPick(0);
    m_board.NewGame(modLoad::Current().Cells);
    setWindowTitle(QStringLiteral("Хоплет"));
    m_startTime = m_services.Clock();
    Sync();
    // The board changed all at once, by a key, the menu or the end of an announcement.
    if (isVisible())
        m_notice->Say(QStringLiteral("Новая игра. ") + MarblesLeftText(m_board.MarblesLeft()));
}

void frmHoplet::Sync() {
    lblMarblesLeft->setText(QString::number(m_board.MarblesLeft()));
    // A picked marble that undo, redo or a new game took away is picked no more.
    if (m_keyPick != 0 && !m_board.Marble(m_keyPick)) SetKeyPick(0);
    const board::Point counter = m_board.Counter();
    lblMarblesLeft->move(QPoint(counter.X, counter.Y) + kClientOrigin);
    mnuUndo->setEnabled(m_board.UndoEnabled());
    mnuRedo->setEnabled(m_board.RedoEnabled());
    TrackMarbleAway();
    RepaintChanges();
}

void frmHoplet::RepaintChanges() {
    // Only the cells that changed: a move repaints three cells, not the whole window.
    const std::bitset<board::kCellCount> changed = m_board.TakeChanges();
    accessibility::CellsChanged(this, changed);
    for (int i = 0; i < board::kCellCount; ++i)
        if (changed.test(i)) update(CellRect(i));
}

void frmHoplet::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    // The background exactly where the mask keeps the window: outside it the window stays
    // transparent, which makes it round also where the mask shapes only the input.
    painter.setClipRegion(mask());
    painter.fillRect(dirty, kBackground);
    // Each marble lies above its hole.
    for (int i = 1; i < board::kCellCount; ++i) {
        if (!board::IsPlayable(i) || !dirty.intersects(CellRect(i))) continue;
        if (m_board.Hole(i)) pictures::Draw(painter, CellRect(i), Picture::Hole);
        if (m_board.Marble(i)) pictures::Draw(painter, CellRect(i), Picture::Marble);
    }
    // The ring on the circular edge, and the keyboard's marks: smooth lines.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kBorderColour, 3));
    painter.drawEllipse(QRectF(ToWindow(kBorderClientRect)).adjusted(1.5, 1.5, -1.5, -1.5));
    if (!KeyCursorShown()) return;
    if (m_keyPick != 0 && dirty.intersects(KeyCursorRect(m_keyPick))) {
        painter.setPen(QPen(kKeyPickColour, 3));
        painter.drawEllipse(QRectF(CellRect(m_keyPick)).adjusted(-1.5, -1.5, 1.5, 1.5));
    }
    if (dirty.intersects(KeyCursorRect(m_keyCursor))) {
        painter.setPen(QPen(kKeyCursorColour, 2));
        painter.drawRect(QRectF(KeyCursorRect(m_keyCursor)).adjusted(1, 1, -1, -1));
    }
}

frmHoplet::Hit frmHoplet::HitTest(QPoint windowPos) const {
    if (!rect().contains(windowPos) || !mask().contains(windowPos)) return {};
    for (QWidget* w : {static_cast<QWidget*>(menuBar), imgMove, static_cast<QWidget*>(imgExit)})
        if (w->isVisible() && w->geometry().contains(windowPos)) return {HitKind::Nobody, 0};
    // Exact 32 x 32 image rectangles: the gaps between cells are background.
    for (int16_t i = 1; i < board::kCellCount; ++i) {
        if (!board::IsPlayable(i) || !CellRect(i).contains(windowPos)) continue;
        if (m_board.Marble(i)) return {HitKind::Marble, i};
        if (m_board.Hole(i)) return {HitKind::Hole, i};
        break;
    }
    return {HitKind::Background, 0};
}

void frmHoplet::mousePressEvent(QMouseEvent* event) {
    HideKeyCursor();
    if (m_dragging) return;  // other buttons are ignored during a drag
    const Hit hit = HitTest(event->position().toPoint());
    if (hit.Kind == HitKind::Marble) {
        if (event->button() == Qt::LeftButton) BeginDrag(hit.Cell);
        return;
    }
    if (hit.Kind != HitKind::Hole && hit.Kind != HitKind::Background) return;
    // Compared for equality: Ctrl+Shift, or either with Alt, does nothing.
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ShiftModifier) RedoMove();
    if (modifiers == Qt::ControlModifier) UndoMove();
}

void frmHoplet::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        // A release that never reached us (the grab was taken away) abandons the drag.
        if (!(event->buttons() & Qt::LeftButton)) EndDrag();
        return;
    }
    if (m_board.DragIndex() != 0 &&
        HitTest(event->position().toPoint()).Kind == HitKind::Background) {
        m_board.BackgroundMove();
        Sync();
    }
}

void frmHoplet::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) return;
    // Find the target before the source shows again, or the source would be hit. Where another
    // window of the program lies over the board, the hole beneath is hidden: nobody handles it.
    const Hit hit =
        OnTop(event->globalPosition().toPoint()) ? HitTest(event->position().toPoint()) : Hit{};
    EndDrag();
    switch (hit.Kind) {
        case HitKind::Outside:
        case HitKind::Nobody:
            break;  // nobody handles the drop: the marble stays hidden
        case HitKind::Marble:
        case HitKind::Background:
            m_board.PutBack();
            break;
        case HitKind::Hole:
            AfterDrop(m_board.DropOnHole(hit.Cell, settings::Program().Rules()));
            return;
    }
    Sync();
}

bool frmHoplet::OnTop(QPoint globalPos) const {
    // A Wayland client is not told where its windows lie: there the window trusts the point.
    return !platform::WindowPlacesKnown() || QApplication::topLevelAt(globalPos) == this;
}

void frmHoplet::BeginDrag(int16_t cell) {
    if (!m_board.StartDrag(cell)) return;
    m_dragging = true;
    if (platform::PointerGrabAllowed()) grabMouse();
    // The marble follows the pointer, also outside the window.
    QApplication::setOverrideCursor(
        QCursor(pictures::Pixmap(Picture::Marble, devicePixelRatioF())));
    Sync();
}

void frmHoplet::EndDrag() {
    if (!m_dragging) return;
    m_dragging = false;
    if (platform::PointerGrabAllowed()) releaseMouse();
    QApplication::restoreOverrideCursor();
    TrackMarbleAway();
}

void frmHoplet::TrackMarbleAway() {
    // Motion without a button matters only while a marble is away from its cell: during its
    // drag (a release lost to another grab shows as such motion), and while an abandoned drag
    // waits for the pointer to cross the background.
    setMouseTracking(m_board.DragIndex() != 0);
}

void frmHoplet::AfterDrop(Outcome outcome) {
    if (outcome != Outcome::PutBack) PlayCue(modSound::DropWave());
    Sync();
    if (outcome == Outcome::Won) WON();
    if (outcome == Outcome::Lost) LOSE();
}

void frmHoplet::keyPressEvent(QKeyEvent* event) {
    // F10 in any keyboard layout; the menu's access key works only in a Cyrillic one.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        if (!m_dragging) OpenGameMenu();  // a menu opened mid-drag would take the grab away
        return;
    }
    if (!BoardKey(event)) QWidget::keyPressEvent(event);
}

void frmHoplet::OpenGameMenu() {
    menuBar->setActiveAction(mnuGame->menuAction());
    if (!mnuGame->actions().isEmpty()) mnuGame->setActiveAction(mnuGame->actions().first());
}

bool frmHoplet::BoardKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QKeyCombination combo(modifiers, Qt::Key(event->key()));
    // The standard sequences, and both redo keys whatever the desktop's key scheme.
    const bool undo = event->matches(QKeySequence::Undo);
    const bool redo = event->matches(QKeySequence::Redo) ||
                      combo == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
                      combo == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    int dc = 0, dr = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dc = -1;
            break;
        case Qt::Key_Right:
            dc = 1;
            break;
        case Qt::Key_Up:
            dr = -1;
            break;
        case Qt::Key_Down:
            dr = 1;
            break;
        default:
            break;
    }
    const bool arrow =
        (dc != 0 || dr != 0) && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
    const bool pick = (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter) &&
                      modifiers == Qt::NoModifier;
    const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    if (!undo && !redo && !arrow && !pick && !escape) return false;
    // The board is the mouse's during a drag, and has nothing to play during an announcement.
    if (m_dragging || Announcing()) return true;
    // A held Space would pick up and put back in turn.
    if (pick && event->isAutoRepeat()) return true;

    if (!m_keyShown) {
        m_keyShown = true;
        UpdateKeyCell(m_keyCursor);
    }
    if (undo || redo) {
        SetKeyPick(0);
        const int16_t before = m_board.MoveNo();
        if (undo)
            UndoMove();
        else
            RedoMove();
        if (m_board.MoveNo() != before)
            m_notice->Say(
                (undo ? QStringLiteral("Ход отменён. ") : QStringLiteral("Ход повторён. ")) +
                MarblesLeftText(m_board.MarblesLeft()));
    } else if (arrow && modifiers == Qt::ShiftModifier) {
        // A direct jump of the picked marble, or of the one under the cursor.
        const int16_t source = m_keyPick != 0 ? m_keyPick : m_keyCursor;
        const int c = board::Col(source) + 2 * dc, r = board::Row(source) + 2 * dr;
        const bool onBoard = c >= 0 && c < board::kSide && r >= 0 && r < board::kSide;
        KeyDrop(source, onBoard ? static_cast<int16_t>(board::CellIndex(r, c)) : int16_t{0});
    } else if (arrow) {
        MoveKeyCursor(dc, dr);
    } else if (pick) {
        PickOrDrop();
    } else if (m_keyPick != 0) {
        const int16_t cell = m_keyPick;
        SetKeyPick(0);
        m_notice->Say(QStringLiteral("Фишка %1 осталась на месте").arg(CellLabel(cell)));
    }
    return true;
}

void frmHoplet::MoveKeyCursor(int dc, int dr) {
    // The corners outside the cross are never entered; at an edge the cursor stays.
    const int c = board::Col(m_keyCursor) + dc, r = board::Row(m_keyCursor) + dr;
    if (c < 0 || c >= board::kSide || r < 0 || r >= board::kSide) return;
    const int16_t next = static_cast<int16_t>(board::CellIndex(r, c));
    if (!board::IsPlayable(next)) return;
    UpdateKeyCell(m_keyCursor);
    m_keyCursor = next;
    UpdateKeyCell(m_keyCursor);
    accessibility::CursorMoved(this);
}

void frmHoplet::PickOrDrop() {
    if (m_keyPick != 0) {
        KeyDrop(m_keyPick, m_keyCursor);
        return;
    }
    if (!m_board.Marble(m_keyCursor)) {
        m_notice->Say(QStringLiteral("Здесь нет фишки"));
        return;
    }
    SetKeyPick(m_keyCursor);
    m_notice->Say(QStringLiteral("Взята фишка %1").arg(CellLabel(m_keyCursor)));
}

void frmHoplet::KeyDrop(int16_t source, int16_t target) {
    SetKeyPick(0);
    if (!m_board.StartDrag(source)) {
        Sync();
        m_notice->Say(QStringLiteral("Здесь нет фишки"));
        return;
    }
    // Where a mouse drop would land: a shown marble, or else the hole; off the board it is the
    // background.
    if (!board::IsPlayable(target) || m_board.Marble(target) || !m_board.Hole(target)) {
        m_board.PutBack();
        Sync();
        m_notice->Say(QStringLiteral("Так ходить нельзя"));
        return;
    }
    const Outcome outcome = m_board.DropOnHole(target, settings::Program().Rules());
    if (outcome != Outcome::PutBack && target != m_keyCursor) {
        UpdateKeyCell(m_keyCursor);
        m_keyCursor = target;
        UpdateKeyCell(m_keyCursor);
        accessibility::CursorMoved(this);
    }
    AfterDrop(outcome);
    if (outcome == Outcome::Moved) m_notice->Say(MarblesLeftText(m_board.MarblesLeft()));
    if (outcome == Outcome::PutBack)
        m_notice->Say(target == source
                          ? QStringLiteral("Фишка %1 осталась на месте").arg(CellLabel(source))
                          : QStringLiteral("Так ходить нельзя"));
}

void frmHoplet::SetKeyPick(int16_t cell) {
    if (cell == m_keyPick) return;
    if (m_keyPick != 0) UpdateKeyCell(m_keyPick);
    m_keyPick = cell;
    if (m_keyPick != 0) UpdateKeyCell(m_keyPick);
}

void frmHoplet::HideKeyCursor() {
    SetKeyPick(0);
    if (!m_keyShown) return;
    m_keyShown = false;
    UpdateKeyCell(m_keyCursor);
}

void frmHoplet::UpdateKeyCell(int16_t cell) {
    update(KeyCursorRect(cell));
}

void frmHoplet::focusInEvent(QFocusEvent* event) {
    UpdateKeyCell(m_keyCursor);
    if (m_keyPick != 0) UpdateKeyCell(m_keyPick);
    // After the toolkit's own focus news of the window: the cell under the cursor has it.
    QTimer::singleShot(0, this, [this] { accessibility::CursorMoved(this); });
    QWidget::focusInEvent(event);
}

void frmHoplet::focusOutEvent(QFocusEvent* event) {
    UpdateKeyCell(m_keyCursor);
    if (m_keyPick != 0) UpdateKeyCell(m_keyPick);
    QWidget::focusOutEvent(event);
}

void frmHoplet::changeEvent(QEvent* event) {
    // Another window popping up mid-drag ends the drag as abandoned.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_dragging) EndDrag();
    QWidget::changeEvent(event);
}

void frmHoplet::hideEvent(QHideEvent* event) {
    if (m_dragging) EndDrag();
    QWidget::hideEvent(event);
}

void frmHoplet::UndoMove() {
    if (m_board.UndoMove()) PlayCue(modSound::DropWave());
    Sync();
}

void frmHoplet::RedoMove() {
    if (m_board.RedoMove()) PlayCue(modSound::DropWave());
    Sync();
}

void frmHoplet::PlayCue(const QString& path) {
    // With the sound off no file is opened.
    if (settings::Program().SoundOn) m_services.PlayWave(path);
}

void frmHoplet::WON() {
    m_wonGameStart = m_startTime;
    m_wonEnds = m_services.Clock() + kAnnouncementMs;
    Announce(lblWon, tmrWon, modSound::ApplauseWave());
}

void frmHoplet::LOSE() {
    Announce(lblLOSE, tmrLose, modSound::LoseWave());
}

void frmHoplet::Announce(QLabel* label, QTimer* timer, const QString& cue) {
    m_board.HideBoard();
    PlayCue(cue);
    timer->start();
    label->show();
    RepaintChanges();
}

void frmHoplet::EndAnnouncement(QLabel* label, QTimer* timer) {
    m_board.RestoreHoles();
    timer->stop();
    label->hide();
}

void frmHoplet::tmrWon_Timer() {
    if (m_unloaded) return;
    EndAnnouncement(lblWon, tmrWon);
    CheckRecord(m_services.Clock());
    NewGame();
}

void frmHoplet::tmrLose_Timer() {
    if (m_unloaded) return;
    EndAnnouncement(lblLOSE, tmrLose);
    NewGame();
}

void frmHoplet::CheckRecord(int64_t now) {
    // The won game's own start: a new game begun during the announcement does not count.
    const int32_t t = settings::Sixtieths(now - m_wonGameStart);
    if (m_record->NewBest(t)) FocusBackAfter(frmRecord::ShowRecord(m_record, this));
}

void frmHoplet::closeEvent(QCloseEvent* event) {
    if (!m_unloaded) {
        m_unloaded = true;
        EndDrag();
        // A win still being announced is timed as if the announcement had run out; its name
        // window may outlive this one.
        const bool announcingWin = tmrWon->isActive();
        tmrWon->stop();
        tmrLose->stop();
        if (announcingWin) CheckRecord(m_wonEnds);
        // A store that cannot be written must not keep the game from closing: a failure is told,
        // and the game ends once the player has read it.
        m_record->Unload();
    }
    event->accept();
}

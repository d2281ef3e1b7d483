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

#include "app/MoveHandle.h"
#include "app/Pictures.h"
#include "app/Rules.h"
#include "app/Signals.h"
#include "app/frmAbout.h"
#include "layouts/frmCard.h"
#include "layouts/modLoad.h"
#include "settings/Options.h"
#include "settings/RecordFailures.h"
#include "settings/frmOptions.h"
#include "settings/frmRecord.h"
#include "widgets/Platform.h"

using board::Outcome;
using pictures::Picture;

namespace {

const QColor kBackground(255, 255, 192);
const QColor kBorderColour(0, 0, 255);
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
    settings::TellFailuresOf(m_record, {this, endSignals::Ending});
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
    QAction* a = menuBar->addAction(QString(70, QLatin1Char(' ')));
    a->setObjectName(QStringLiteral("a"));
    a->setEnabled(false);
    mnuGame = menuBar->addMenu(QStringLiteral("&Игра"));
    QAction* b = menuBar->addAction(QString(51, QLatin1Char(' ')));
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
    accessibility::SetName(lblMarblesLeft, accessibility::MarblesLeftName());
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
    return ToWindow(QRect(scene::CellPos(i), QSize(pictures::kSize, pictures::kSize)));
}

bool frmHoplet::Announcing() const {
    return tmrWon->isActive() || tmrLose->isActive();
}

bool frmHoplet::BoardBusy() const {
    return m_dragging || Announcing();
}

void frmHoplet::NewGame() {
    if (m_dragging) EndDrag();
    if (modLoad::State().MapCount() == 0) return;
    m_keys.NewGame();
    m_board.NewGame(modLoad::Current().Cells);
    m_scene.NewGame();
    setWindowTitle(QStringLiteral("Хоплет"));
    m_startTime = m_services.Clock();
    Sync();
    // The board changed all at once, by a key, the menu or the end of an announcement.
    if (isVisible())
        m_notice->Say(QStringLiteral("Новая игра. ") +
                      accessibility::MarblesLeftText(m_board.MarblesLeft()));
}

void frmHoplet::Sync() {
    lblMarblesLeft->setText(QString::number(m_board.MarblesLeft()));
    m_keys.BoardChanged();
    lblMarblesLeft->move(scene::CounterPosFor(m_scene.CounterCell()) + kClientOrigin);
    mnuUndo->setEnabled(m_board.UndoEnabled());
    mnuRedo->setEnabled(m_board.RedoEnabled());
    TrackMarbleAway();
    RepaintChanges();
}

void frmHoplet::RepaintChanges() {
    // Only the cells that changed: a move repaints three cells, not the whole window.
    const std::bitset<board::kCellCount> changed = m_scene.TakeChanges();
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
        if (m_scene.Hole(i)) pictures::Draw(painter, CellRect(i), Picture::Hole);
        if (m_scene.Marble(i)) pictures::Draw(painter, CellRect(i), Picture::Marble);
    }
    // The ring on the circular edge, and the keyboard's marks: smooth lines.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kBorderColour, 3));
    painter.drawEllipse(QRectF(ToWindow(kBorderClientRect)).adjusted(1.5, 1.5, -1.5, -1.5));
    if (KeyCursorShown()) m_keys.Paint(painter, dirty);
}

frmHoplet::Hit frmHoplet::HitTest(QPoint windowPos) const {
    if (!rect().contains(windowPos) || !mask().contains(windowPos)) return {};
    for (QWidget* w : {static_cast<QWidget*>(menuBar), imgMove, static_cast<QWidget*>(imgExit)})
        if (w->isVisible() && w->geometry().contains(windowPos)) return {HitKind::Nobody, 0};
    // Exact 32 x 32 image rectangles: the gaps between cells are background.
    for (int16_t i = 1; i < board::kCellCount; ++i) {
        if (!board::IsPlayable(i) || !CellRect(i).contains(windowPos)) continue;
        return CellHit(i);
    }
    return {HitKind::Background, 0};
}

frmHoplet::Hit frmHoplet::CellHit(int16_t i) const {
    if (m_scene.Marble(i)) return {HitKind::Marble, i};
    if (m_scene.Hole(i)) return {HitKind::Hole, i};
    return {HitKind::Background, 0};
}

void frmHoplet::mousePressEvent(QMouseEvent* event) {
    m_keys.MouseTookOver();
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
    if (m_scene.DragIndex() != 0 &&
        HitTest(event->position().toPoint()).Kind == HitKind::Background) {
        m_scene.PutBack();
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
    AfterDrop(Release(hit));
}

std::optional<Outcome> frmHoplet::DragBetween(int16_t source, int16_t target) {
    if (!m_scene.Lift(source)) return std::nullopt;
    return Release(CellHit(target));
}

void frmHoplet::Say(const QString& text) {
    m_notice->Say(text);
}

Outcome frmHoplet::Release(Hit hit) {
    switch (hit.Kind) {
        case HitKind::Outside:
        case HitKind::Nobody:
            break;  // nobody handles the drop: the marble stays lifted
        case HitKind::Marble:
        case HitKind::Background:
            m_scene.PutBack();
            break;
        case HitKind::Hole: {
            const board::Move move{m_scene.PutBack(), hit.Cell};
            const Outcome outcome =
                m_board.DropOnHole(move.From, move.To, settings::Program().Rules());
            if (outcome != Outcome::PutBack) m_scene.MoveMade(move);
            return outcome;
        }
    }
    return Outcome::PutBack;
}

bool frmHoplet::OnTop(QPoint globalPos) const {
    // A Wayland client is not told where its windows lie: there the window trusts the point.
    return !platform::WindowPlacesKnown() || QApplication::topLevelAt(globalPos) == this;
}

void frmHoplet::BeginDrag(int16_t cell) {
    if (!m_scene.Lift(cell)) return;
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
    setMouseTracking(m_scene.DragIndex() != 0);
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
    if (!m_keys.Key(event)) QWidget::keyPressEvent(event);
}

void frmHoplet::OpenGameMenu() {
    menuBar->setActiveAction(mnuGame->menuAction());
    if (!mnuGame->actions().isEmpty()) mnuGame->setActiveAction(mnuGame->actions().first());
}

void frmHoplet::focusInEvent(QFocusEvent* event) {
    m_keys.UpdateMarks();
    // After the toolkit's own focus news of the window: the cell under the cursor has it.
    QTimer::singleShot(0, this, [this] { accessibility::CursorMoved(this); });
    QWidget::focusInEvent(event);
}

void frmHoplet::focusOutEvent(QFocusEvent* event) {
    m_keys.UpdateMarks();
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
    if (const std::optional<board::Move> move = m_board.UndoMove()) {
        PlayCue(modSound::DropWave());
        m_scene.MoveUndone(*move);
    }
    Sync();
}

void frmHoplet::RedoMove() {
    if (const std::optional<board::Move> move = m_board.RedoMove()) {
        PlayCue(modSound::DropWave());
        m_scene.MoveMade(*move);
    }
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
    m_scene.HideBoard();
    PlayCue(cue);
    timer->start();
    label->show();
    RepaintChanges();
}

void frmHoplet::EndAnnouncement(QLabel* label, QTimer* timer) {
    m_scene.RestoreHoles();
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

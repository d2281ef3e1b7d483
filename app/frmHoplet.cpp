// The main window: startup, drawing the board, the drag, undo and redo by click, the move handle,
// the exit picture, the end announcements and the unload.
#include "app/frmHoplet.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <bitset>
#include <chrono>

#include "app/MoveHandle.h"
#include "app/Pictures.h"
#include "layouts/frmCard.h"
#include "layouts/modLoad.h"
#include "media/Rules.h"
#include "media/frmAbout.h"
#include "settings/Options.h"
#include "settings/frmOptions.h"
#include "settings/frmRecord.h"
#include "widgets/Platform.h"

using board::Outcome;
using pictures::Picture;

namespace {

const QColor kBackground(255, 255, 192);
const QColor kBorderColour(0, 0, 255);
constexpr int kAnnouncementMs = 2000;

/// Whether the whole rectangle lies inside the ellipse bounded by `bounds`.
bool WithinEllipse(const QRect& rect, const QRectF& bounds) {
    const QPointF c = bounds.center();
    const double a = bounds.width() / 2, b = bounds.height() / 2;
    for (const QPointF p : {QPointF(rect.topLeft()), QPointF(rect.topRight()) + QPointF(1, 0),
                            QPointF(rect.bottomLeft()) + QPointF(0, 1),
                            QPointF(rect.bottomRight()) + QPointF(1, 1)}) {
        const double dx = (p.x() - c.x()) / a, dy = (p.y() - c.y()) / b;
        if (dx * dx + dy * dy >= 1) return false;
    }
    return true;
}

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QLabel* MakeAnnouncement(QWidget* parent, const QString& text, const QColor& colour) {
    auto* label = new QLabel(text, parent);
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
    // on Wayland it is only the input region. Translucent, and painted inside the mask alone,
    // the window is round everywhere, and looks the same on X11.
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setWindowIcon(pictures::MarbleIcon());

    BuildMenu();
    BuildControls();

    const settings::StoredRecord record = settings::ReadRecord(*m_services.Store);
    m_MinTime = record.MinTime;
    settings::Program().RecName = record.RecName;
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

    a = menuBar->addAction(QString(70, QLatin1Char(' ')));
    a->setEnabled(false);
    mnuGame = menuBar->addMenu(QStringLiteral("&Игра"));
    b = menuBar->addAction(QString(51, QLatin1Char(' ')));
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
        (new frmAbout(this))->ShowAboutForm(QStringLiteral("Хоплет"), windowIcon());
    });
    connect(mnuInstructions, &QAction::triggered, this, [this] { rules::ShowRules(this); });
    connect(mnuNewGame, &QAction::triggered, this, &frmHoplet::NewGame);
    connect(mnuRedo, &QAction::triggered, this, &frmHoplet::RedoMove);
    connect(mnuUndo, &QAction::triggered, this, &frmHoplet::UndoMove);
    connect(mnuSelCrt, &QAction::triggered, this, [this] {
        frmCard::Open(
            [window = QPointer<frmHoplet>(this)] {
                if (window) window->NewGame();
            },
            this);
    });
    connect(mnuOpt, &QAction::triggered, this, [this] { frmOptions::Open(this); });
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

void frmHoplet::BuildControls() {
    lblMarblesLeft = new QLabel(QStringLiteral("32"), this);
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
    return ToWindow(QRect(p.x, p.y, board::kImageSize, board::kImageSize));
}

bool frmHoplet::Announcing() const {
    return tmrWon->isActive() || tmrLose->isActive();
}

void frmHoplet::NewGame() {
    if (m_dragging) EndDrag();
    if (modLoad::State().MapCount == 0) return;
    m_board.NewGame(modLoad::Current().Cells);
    setWindowTitle(QStringLiteral("Хоплет"));
    m_StartTime = m_services.Clock();
    Sync();
}

void frmHoplet::Sync() {
    lblMarblesLeft->setText(QString::number(m_board.MarblesLeft()));
    const board::Point counter = m_board.Counter();
    lblMarblesLeft->move(QPoint(counter.x, counter.y) + kClientOrigin);
    mnuUndo->setEnabled(m_board.UndoEnabled());
    mnuRedo->setEnabled(m_board.RedoEnabled());
    RepaintChanges();
}

void frmHoplet::RepaintChanges() {
    // Only the cells that changed: a move repaints three cells, not the whole window.
    const std::bitset<board::kCellCount> changed = m_board.TakeChanges();
    for (int i = 0; i < board::kCellCount; ++i)
        if (changed.test(i)) update(CellRect(i));
}

void frmHoplet::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    if (!WithinEllipse(dirty, QRectF(kShapeRect))) painter.setClipRegion(event->region() & mask());
    painter.fillRect(dirty, kBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring's stroke lies inside its bounds, on the window's circular edge; a repaint of
    // cells alone, all well inside the circle, leaves it be.
    const QRectF ring = QRectF(ToWindow(kBorderClientRect)).adjusted(1.5, 1.5, -1.5, -1.5);
    if (!WithinEllipse(dirty, ring.adjusted(4, 4, -4, -4))) {
        painter.setPen(QPen(kBorderColour, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
    }
    // Each marble lies above its hole.
    for (int i = 1; i < board::kCellCount; ++i) {
        if (!board::IsPlayable(i) || !dirty.intersects(CellRect(i))) continue;
        if (m_board.Hole(i)) pictures::Draw(painter, CellRect(i), Picture::Hole);
        if (m_board.Marble(i)) pictures::Draw(painter, CellRect(i), Picture::Marble);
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
    if (m_dragging) return;  // other buttons are ignored during a drag
    const Hit hit = HitTest(event->position().toPoint());
    if (hit.kind == HitKind::Marble) {
        if (event->button() == Qt::LeftButton) BeginDrag(hit.cell);
        return;
    }
    if (hit.kind != HitKind::Hole && hit.kind != HitKind::Background) return;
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
        HitTest(event->position().toPoint()).kind == HitKind::Background) {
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
    switch (hit.kind) {
        case HitKind::Outside:
        case HitKind::Nobody:
            break;  // nobody handles the drop: the marble stays hidden
        case HitKind::Marble:
        case HitKind::Background:
            m_board.PutBack();
            break;
        case HitKind::Hole:
            AfterDrop(m_board.DropOnHole(hit.cell, settings::Program().Rules()));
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
}

void frmHoplet::AfterDrop(Outcome outcome) {
    if (outcome != Outcome::PutBack) PlayCue(modSound::DropWave());
    Sync();
    if (outcome == Outcome::Won) WON();
    if (outcome == Outcome::Lost) LOSE();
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
    m_wonGameStart = m_StartTime;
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
    CheckRecord();
    NewGame();
}

void frmHoplet::tmrLose_Timer() {
    if (m_unloaded) return;
    EndAnnouncement(lblLOSE, tmrLose);
    NewGame();
}

void frmHoplet::CheckRecord() {
    // The won game's own start: a new game begun during the announcement does not count.
    const int32_t t = settings::Sixtieths(m_services.Clock() - m_wonGameStart);
    if (t < m_MinTime) {
        frmRecord::ShowRecord(m_services.Store, QPointer<QWidget>(this));
        m_MinTime = t;
    }
}

void frmHoplet::closeEvent(QCloseEvent* event) {
    if (!m_unloaded) {
        m_unloaded = true;
        EndDrag();
        tmrWon->stop();
        tmrLose->stop();
        // A store that cannot be written must not keep the game from closing.
        settings::WriteRecord(*m_services.Store, {m_MinTime, settings::Program().RecName});
    }
    event->accept();
}

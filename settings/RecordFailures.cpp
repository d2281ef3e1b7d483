// The message that tells the player a write of the record did not land.
#include "settings/RecordFailures.h"

#include <QMessageBox>
#include <QShowEvent>
#include <QWidget>
#include <cstdio>

#include "settings/Record.h"
#include "widgets/Caption.h"
#include "widgets/Placement.h"
#include "widgets/Platform.h"

namespace settings {

namespace {

/// Holds the record for as long as its parent lives.
class RecordKeeper : public QObject {
public:
    RecordKeeper(std::shared_ptr<Record> record, QObject* parent)
        : QObject(parent), m_record(std::move(record)) {}

private:
    std::shared_ptr<Record> m_record;
};

/// The message, placed beside the board as it shows: it takes its size only then, and is placed
/// before the window system maps it.
class FailureBox : public QMessageBox {
public:
    explicit FailureBox(QPointer<const QWidget> board) : m_board(std::move(board)) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous() && platform::WindowsPlaceThemselves() && m_board &&
            m_board->isVisible())
            placement::PlaceBeside(this, m_board);
    }

private:
    QPointer<const QWidget> m_board;
};

void Show(const QString& text, const std::shared_ptr<Record>& record, Record::Next next,
          const FailureTelling& telling) {
    auto* box = new FailureBox(telling.Board);
    box->setObjectName(QStringLiteral("RecordNotSaved"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A message box is modal of itself: this one must not stop the game.
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(QStringLiteral("Хоплет"));
    // Paths come from the system: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // The program's style shows the game's own picture for the sign, and no icon on OK.
    box->setIcon(QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Ok);
    // A fixed window: on Wayland it gets a caption with no maximise.
    caption::AddWhereMissing(box);
    // The record lives while the player is told of it, so that the write waiting for another
    // writer is still tried, and its last try comes when the box closes.
    new RecordKeeper(record, box);
    if (next == Record::Next::StillTrying)
        QObject::connect(record.get(), &Record::Landed, box, &QWidget::close);
    box->show();
}

}  // namespace

void TellFailuresOf(const std::shared_ptr<Record>& record, FailureTelling telling) {
    const std::weak_ptr<Record> weak = record;
    QObject::connect(
        record.get(), &Record::Told, record.get(),
        [weak, telling = std::move(telling)](const WriteOutcome& outcome, Record::Next next) {
            const QString text = FailureText(outcome, next);
            const std::shared_ptr<Record> alive = weak.lock();
            if (!alive || (telling.RunIsEnding && telling.RunIsEnding())) {
                std::fputs(qPrintable(text + u'\n'), stderr);
                return;
            }
            Show(text, alive, next, telling);
        });
}

}  // namespace settings

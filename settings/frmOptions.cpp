// The options dialog: the three option flags as pairs of option buttons, applied at each click.
#include "settings/frmOptions.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "settings/Options.h"
#include "widgets/Buttons.h"
#include "widgets/Caption.h"
#include "widgets/Placement.h"

namespace {

/// A frame with its caption on the top edge, the etched line running through the caption's
/// middle: the options placed 16 px down then lie inside it, which they would not under a
/// caption drawn above the frame.
class EtchedFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm = fontMetrics();
        const int top = fm.height() / 2;
        const QRect box(0, top, width() - 2, height() - top - 2);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(box);
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(box.translated(1, 1));
        const QRect caption(6, 0, fm.horizontalAdvance(title()) + 4, fm.height());
        p.fillRect(caption, palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

QGroupBox* Frame(QWidget* parent, const char* name, const QString& title, QRect place) {
    auto* frame = new EtchedFrame(title, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(place);
    return frame;
}

/// An option button that writes `value` into `flag` the moment it becomes the selected one.
QRadioButton* Option(QGroupBox* frame, const char* name, const QString& caption, QRect place,
                     bool settings::ProgramState::*flag, bool value) {
    auto* option = new QRadioButton(caption, frame);
    option->setObjectName(QLatin1String(name));
    option->setGeometry(place);
    QObject::connect(option, &QRadioButton::toggled, option, [flag, value](bool checked) {
        if (checked) settings::Program().*flag = value;
    });
    return option;
}

}  // namespace

frmOptions::frmOptions(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Опции"));
    setFixedSize(248, 255);

    using settings::ProgramState;
    fraSound = Frame(this, "fraSound", QStringLiteral("Звук"), {8, 8, 233, 65});
    optOn = Option(fraSound, "optOn", QStringLiteral("Включён"), {8, 16, 209, 17},
                   &ProgramState::SoundOn, true);
    optOff = Option(fraSound, "optOff", QStringLiteral("Выключен"), {8, 40, 209, 17},
                    &ProgramState::SoundOn, false);

    fraEndCondition =
        Frame(this, "fraEndCondition", QStringLiteral("Условие окончания игры"), {8, 80, 233, 65});
    optFinish1 = Option(fraEndCondition, "optFinish1", QStringLiteral("Конец при последней фишке"),
                        {8, 16, 193, 17}, &ProgramState::FinishAtLast, true);
    // Wider than designed: the caption needs more room in today's interface font.
    optFinish2 =
        Option(fraEndCondition, "optFinish2", QStringLiteral("Конец при одной фишке в центре"),
               {8, 40, 225, 17}, &ProgramState::FinishAtLast, false);

    fraEnd = Frame(this, "fraEnd", QStringLiteral("Если нет ходов"), {8, 152, 233, 65});
    optMessage = Option(fraEnd, "optMessage", QStringLiteral("Отображать сообщение"),
                        {8, 16, 209, 17}, &ProgramState::ShowMessage, true);
    optNoMess = Option(fraEnd, "optNoMess", QStringLiteral("Не отображать сообщение"),
                       {8, 40, 217, 17}, &ProgramState::ShowMessage, false);

    cmdExitForm = new QPushButton(QStringLiteral("OK"), this);
    cmdExitForm->setObjectName(QStringLiteral("cmdExitForm"));
    cmdExitForm->setGeometry(176, 224, 65, 25);
    // No default role: Enter on an option button must not close the dialog.
    buttons::EnterPressesOnlyWhenFocused(cmdExitForm);
    connect(cmdExitForm, &QPushButton::clicked, this, &QDialog::accept);

    // Selecting from here writes each flag's own value back, so opening changes nothing.
    SetSoundState();
    SetFinishState();
    SetMsgState();
    caption::AddWhereMissing(this);
}

frmOptions* frmOptions::Open(QWidget* owner) {
    auto* dialog = new frmOptions(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    placement::CentreOnScreen(dialog);
    dialog->open();
    return dialog;
}

void frmOptions::SetSoundState() {
    const bool on = settings::Program().SoundOn;
    optOn->setChecked(on);
    optOff->setChecked(!on);
}

void frmOptions::SetFinishState() {
    const bool atLast = settings::Program().FinishAtLast;
    optFinish1->setChecked(atLast);
    optFinish2->setChecked(!atLast);
}

void frmOptions::SetMsgState() {
    const bool show = settings::Program().ShowMessage;
    optMessage->setChecked(show);
    optNoMess->setChecked(!show);
}

void frmOptions::keyPressEvent(QKeyEvent* event) {
    // Esc has no cancel button to press here; the close box still closes.
    if (event->matches(QKeySequence::Cancel)) return;
    QDialog::keyPressEvent(event);
}

// The About box: the program's title and version, a rights notice and where to learn more.
#include "app/frmAbout.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "widgets/Caption.h"
#include "widgets/Placement.h"

namespace {

QLabel* Label(QLabel* label, const char* name, QRect place) {
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Text to read, nothing to click or select.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

/// Addresses wrap only at the spaces between them, never inside one after its "//".
class AddressLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm = fontMetrics();
        const QRect room = contentsRect();
        QStringList lines;
        for (const QString& word : text().split(QLatin1Char(' '))) {
            const QString joined = lines.isEmpty() ? word : lines.last() + QLatin1Char(' ') + word;
            if (!lines.isEmpty() && fm.horizontalAdvance(joined) <= room.width())
                lines.last() = joined;
            else
                lines << word;
        }
        for (qsizetype i = 0; i < lines.size(); ++i)
            p.drawText(room.left(), room.top() + fm.ascent() + int(i) * fm.lineSpacing(), lines[i]);
    }
};

/// Looks like a link and is none: blue, underlined, no click action.
void LinkLook(QLabel* label) {
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    label->setWordWrap(true);
}

/// A one-line text a few pixels wider than its label gets its letters a fraction of a pixel
/// closer (at most one), rather than losing its last letters at the client's edge.
void FitOneLine(QLabel* label) {
    const QString text = label->text();
    if (text.size() < 2) return;
    const int over = label->fontMetrics().horizontalAdvance(text) - label->contentsRect().width();
    if (over <= 0) return;
    QFont tighter = label->font();
    tighter.setLetterSpacing(QFont::AbsoluteSpacing,
                             -qMin(1.0, (over + 0.5) / static_cast<qreal>(text.size() - 1)));
    label->setFont(tighter);
}

}  // namespace

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(279, 270);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(8, 8, 32, 32);
    lblTitle = Label(new QLabel(this), "lblTitle", {56, 8, 203, 16});
    lblCopyright = Label(new QLabel(this), "lblCopyright", {56, 32, 203, 39});
    lblInfo = Label(new QLabel(this), "lblInfo", {56, 112, 203, 17});
    lblWww = Label(new AddressLabel(this), "lblWww", {56, 136, 203, 33});
    LinkLook(lblWww);
    // Wider than designed, and begun under the icon's right edge rather than with the others:
    // today's interface font needs the room, and the line keeps off the client's right edge by
    // the margin the icon keeps from its left.
    lblComments = Label(new QLabel(this), "lblComments", {40, 168, 231, 17});
    lblSmtp = Label(new AddressLabel(this), "lblSmtp", {56, 192, 203, 33});
    LinkLook(lblSmtp);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(96, 240, 84, 23);
    // The default button for Enter; Esc rejects, which closes the box just the same.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    caption::AddWhereMissing(this);
}

void frmAbout::ShowAboutForm(const QString& strTitle, const QIcon& vntIcon) {
    lblTitle->setText(strTitle + QStringLiteral(" Version ") +
                      QString::number(HOPLET_VERSION_MAJOR) + QLatin1Char('.') +
                      QString::number(HOPLET_VERSION_MINOR) + QLatin1Char('.') +
                      QString::number(HOPLET_VERSION_PATCH));
    lblCopyright->setText(
        QStringLiteral("© 2026 Команда Хоплета\r\n"
                       "Распространяется свободно\r\n"
                       "Все права защищены"));
    lblInfo->setText(QStringLiteral("Больше информации на:"));
    lblWww->setText(QStringLiteral("https://hoplet.example.org https://www.example.org/hoplet"));
    lblComments->setText(QStringLiteral("Отсылайте вопросы и комментарии на:"));
    lblSmtp->setText(QStringLiteral("hoplet@example.org support@hoplet.invalid"));
    for (QLabel* line : {lblTitle, lblInfo, lblComments}) FitOneLine(line);
    setWindowTitle(strTitle);
    if (!vntIcon.isNull()) imgIcon->setPixmap(vntIcon.pixmap(32, 32));

    setAttribute(Qt::WA_DeleteOnClose);
    // Centred on the owner, which it blocks alone.
    placement::CentreOnOwner(this, parentWidget());
    open();
}

void frmAbout::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    // The client area begins below a caption of the program's own, where there is one.
    p.translate(contentsRect().topLeft());
    p.fillRect(QRect(QPoint(54, 96), QPoint(230, 97)), Qt::white);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(54, 95, 230, 95);
}

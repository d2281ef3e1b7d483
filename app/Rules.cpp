// The rules of the game, as the player reads them from the menu.
#include "app/Rules.h"

#include <QMessageBox>
#include <QStringList>

#include "widgets/MessageBox.h"

namespace rules {

QString RulesText() {
    // The last line speaks of the centre whatever end condition is chosen.
    static const QStringList lines{
        QStringLiteral("Удалите как можно больше фишек."),
        QString(),
        QStringLiteral("Правильными считаются ходы, при которых одна фишка прыгает"),
        QStringLiteral("через другую в вертикальном или горизонтальном направлении."),
        QString(),
        QStringLiteral("Просто тащите одну фишку через другую."),
        QStringLiteral("Фишка, через которую перепрыгнули исчезнет."),
        QString(),
        QStringLiteral("Для того, чтобы выиграть вам необходимо оставить"),
        QStringLiteral("одну фишку в центре поля."),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QMessageBox* ShowRules(QWidget* owner) {
    QMessageBox* box =
        message::Box(QMessageBox::Information, QStringLiteral("Правила игры"), RulesText(), owner);
    box->open();
    return box;
}

}  // namespace rules

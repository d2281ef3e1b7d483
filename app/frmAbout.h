// The About box: the program's title and version, a rights notice and where to learn more.
#pragma once

#include <QDialog>
#include <QIcon>

class QLabel;
class QPaintEvent;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT

public:
    explicit frmAbout(QWidget* owner);

    /// Fills the box and opens it window-modal to its owner; returns at once, and the box is
    /// deleted when it closes.
    void ShowAboutForm(const QString& strTitle, const QIcon& vntIcon = QIcon());

    QLabel* imgIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblWww = nullptr;
    QLabel* lblComments = nullptr;
    QLabel* lblSmtp = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    /// The etched separator between the notice and the addresses.
    void paintEvent(QPaintEvent* event) override;
};

// The options dialog: the three option flags as pairs of option buttons, applied at each click.
#pragma once

#include <QDialog>

class QGroupBox;
class QKeyEvent;
class QPushButton;
class QRadioButton;

class frmOptions : public QDialog {
    Q_OBJECT

public:
    /// Builds the dialog with the buttons showing the flags' current values.
    explicit frmOptions(QWidget* owner);

    /// Opens the dialog window-modal to owner (it blocks only that window), returns at once;
    /// the dialog is deleted when it closes.
    static frmOptions* Open(QWidget* owner);

    void SetFinishState();
    void SetMsgState();

    QGroupBox* fraSound = nullptr;
    QRadioButton* optOn = nullptr;
    QRadioButton* optOff = nullptr;
    QGroupBox* fraEndCondition = nullptr;
    QRadioButton* optFinish1 = nullptr;
    QRadioButton* optFinish2 = nullptr;
    QGroupBox* fraEnd = nullptr;
    QRadioButton* optMessage = nullptr;
    QRadioButton* optNoMess = nullptr;
    QPushButton* cmdExitForm = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetSoundState();
};

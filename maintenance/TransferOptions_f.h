#pragma once
// "Nastavení změny roku": whether the older year is recomputed and its states carried over.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmTransferOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTransferOptions(QWidget* parent = nullptr);
    QCheckBox* chbActualize;
    QLabel* lblOldYear1;
    QCheckBox* chbTransfer;
    QLabel* lblNewYear1;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

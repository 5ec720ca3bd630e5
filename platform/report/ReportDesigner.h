#pragma once
// Template designer: bands and their elements laid out with the mouse, properties
// edited beside; preview, save and save-as go through the report's handlers.
#include "platform/report/Predloha.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class TSestava;
class TDesignCanvas;

class TReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit TReportDesigner(TSestava& report, QWidget* parent = nullptr);
    ~TReportDesigner() override;

    const TPredloha& Template() const { return Work; }
    bool IsModified() const { return Modified; }
    int SelectedBand() const;
    int SelectedElement() const;
    void Select(int band, int element);
    int AddBand(TBandKind kind);                       // index of the new band
    int AddElement(TReportElement::Kind kind);         // into the selected band
    void DeleteSelected();
    bool Save();
    bool SaveAs();
    void ShowPreview();
    QWidget* Canvas() const;
    // Canvas pixel of a point in a band, millimetres from the band's top left.
    QPoint CanvasPoint(int band, double xMm, double yMm) const;

    void reject() override;

private:
    void Changed();
    void LoadProperties();
    void StoreProperties();
    void UpdateTitle();

    TSestava& R;
    TPredloha Work;
    bool Modified = false;
    bool Loading = false;
    TDesignCanvas* View = nullptr;
    QGroupBox* BandBox = nullptr;
    QGroupBox* ElementBox = nullptr;
    QDoubleSpinBox* BandHeight = nullptr;
    QLineEdit* BandField = nullptr;
    QComboBox* BandName = nullptr;
    QLineEdit* Text = nullptr;
    QComboBox* Format = nullptr;
    QDoubleSpinBox *X = nullptr, *Y = nullptr, *W = nullptr, *H = nullptr, *FontSize = nullptr;
    QCheckBox* Bold = nullptr;
    QComboBox* Align = nullptr;
    QCheckBox* Landscape = nullptr;
    QDoubleSpinBox *MarginLeft = nullptr, *MarginTop = nullptr, *MarginRight = nullptr, *MarginBottom = nullptr;
};

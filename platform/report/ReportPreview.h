#pragma once
// Preview window of a prepared report: page navigation and zoom.
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QSpinBox;
class QComboBox;
struct TPreparedReport;

class TReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit TReportPreview(std::shared_ptr<const TPreparedReport> report, QWidget* parent = nullptr);
    ~TReportPreview() override;

    int PageCount() const;
    int CurrentPage() const { return Page; }      // 0-based
    double Zoom() const { return ZoomFactor; }
    void ShowPage(int page);
    void SetZoom(double zoom);
    // The zoom at which the page's width fills the window.
    void FitPageWidth();
    // The image shown for the current page (for checks).
    QImage PageImage() const;

    std::function<void()> OnPrint;                 // "Tisk"; the button is hidden without it

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Render();
    std::shared_ptr<const TPreparedReport> Report;
    int Page = 0;
    double ZoomFactor = 1.0;
    bool Fitted = false;
    QScrollArea* Scroll = nullptr;
    QLabel* View = nullptr;
    QSpinBox* PageEdit = nullptr;
    QLabel* PageCountLabel = nullptr;
    QComboBox* ZoomBox = nullptr;
    QAction* PrintAction = nullptr;
};

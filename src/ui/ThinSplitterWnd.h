#pragma once

#include <QWidget>

class QRubberBand;

// The main window's client area: one row of panes side by side with thin flat bars between them,
// under an 8-pixel face-coloured strip with an etched line. Column widths follow the ideal widths
// set with SetColumnInfo; the last column takes the rest.
class CThinSplitterWnd : public QWidget
{
    Q_OBJECT
public:
    explicit CThinSplitterWnd(QWidget* parent = nullptr);

    // A static splitter of one row and nCols columns; panes are placed with SetPane.
    bool CreateStatic(int nRows, int nCols);
    void SetPane(int nRow, int nCol, QWidget* pane);
    QWidget* GetPane(int nRow, int nCol) const;
    int GetColumnCount() const { return static_cast<int>(m_cols.size()); }

    void SetColumnInfo(int nCol, int cxIdeal, int cxMin);
    void GetColumnInfo(int nCol, int& cxCur, int& cxMin) const;
    void RecalcLayout();

    int m_nTopMargin = 8;
    bool m_bEtchedLine = true;
    static constexpr int kSplitterWidth = 4; // bar and gap between panes

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Column
    {
        QWidget* pane = nullptr;
        int ideal = 0;
        int min = 0;
        int cur = 0;
        int left = 0;
    };
    int BarAt(int x) const; // column whose right bar lies under x, -1 for none
    QRect BarRect(int nCol) const;

    std::vector<Column> m_cols;
    int m_nTrackCol = -1;
    int m_nTrackOffset = 0;
    QRubberBand* m_pTracker = nullptr;
};

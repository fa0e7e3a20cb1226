#pragma once
// A device context over QPainter for the drawn views: a widget, a QImage (tests compare
// pixels) or a printer/PDF page. Coordinates are pixels; colours are RGB.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <memory>
#include <vector>

enum { TRANSPARENT_BK = 1, OPAQUE_BK = 2 };
enum EDrawText : unsigned {
    DT_LEFT_ = 0x0,
    DT_CENTER_ = 0x1,
    DT_RIGHT_ = 0x2,
    DT_VCENTER_ = 0x4,
    DT_SINGLELINE_ = 0x20,
};

class CDC {
public:
    explicit CDC(QPaintDevice* device);
    explicit CDC(QPainter& painter);  // a painter already begun (paint events)
    ~CDC();
    // It may own its painter: one device context per paint, never copied.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter& Painter() { return *m_p; }
    int SaveDC();
    void RestoreDC(int level = -1);
    void FillSolidRect(const QRect& r, QColor c);
    void FrameRect(const QRect& r, QColor c);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void SetPenColor(QColor c) { m_pen = c; }
    void SetTextColor(QColor c) { m_text = c; }
    void SetBkColor(QColor c) { m_bk = c; }
    void SetBkMode(int mode) { m_bkMode = mode; }
    void SelectFont(const QFont& f) { m_p->setFont(f); }
    void DrawText(const QString& s, const QRect& r, unsigned format);
    QSize GetTextExtent(const QString& s) const;

private:
    std::unique_ptr<QPainter> m_own;  // the painter begun on a device, ended with the context
    QPainter* m_p;
    QColor m_pen{0, 0, 0};
    QColor m_text{0, 0, 0};
    QColor m_bk{255, 255, 255};
    int m_bkMode = OPAQUE_BK;
    QPoint m_pos;
    struct State {
        QColor pen, text, bk;
        int bkMode;
    };
    std::vector<State> m_saved;
};

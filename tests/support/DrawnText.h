#pragma once

// The texts a widget draws, as its painter is handed them: the widget
// paints itself through its own paint events, as on the screen, onto a
// device that keeps each piece of text with the point where it starts and
// whether the painter's clip shows it there. A test reads what the clerk
// reads (a shortened cell's "…", one line or two, a control character
// drawn as nothing) without reading pixels back.
//
// Needs Qt Gui and Widgets.

#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTextItem>
#include <QWidget>
#include <algorithm>
#include <climits>

struct DrawnPiece
{
    QString text;
    QPointF at;   // the start of its baseline, in the widget's coordinates
    bool clipped; // the clip hides that point
};

namespace drawntext {

class Engine : public QPaintEngine
{
public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<DrawnPiece> pieces;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Nothing but text is kept.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QPainter* painter = this->painter();
        const QPointF at = painter->combinedTransform().map(p);
        const bool clipped = painter->hasClipping() &&
                             !painter->combinedTransform().map(painter->clipPath()).contains(at);
        pieces.append({item.text(), at, clipped});
    }
};

// A paint device of a widget's size and resolution that keeps the texts
// drawn on it.
class Device : public QPaintDevice
{
public:
    explicit Device(const QWidget* w) : m_widget(w) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<DrawnPiece> pieces() const { return m_engine.pieces; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_widget->width();
        case PdmHeight:
            return m_widget->height();
        case PdmWidthMM:
            return m_widget->widthMM();
        case PdmHeightMM:
            return m_widget->heightMM();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_widget->logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_widget->logicalDpiY();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget* m_widget;
    mutable Engine m_engine;
};

} // namespace drawntext

// Everything `widget` and its children draw, in the order drawn.
inline QList<DrawnPiece> DrawnPieces(QWidget* widget)
{
    drawntext::Device device(widget);
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return device.pieces();
}

// The text drawn inside `rect` of the widget (a grid cell's rectangle) as
// the clerk reads it: the pieces the clip shows there, top to bottom and
// left to right, a line break between two lines.
inline QString DrawnTextIn(const QList<DrawnPiece>& pieces, const QRect& rect)
{
    QList<DrawnPiece> inside;
    for (const DrawnPiece& p : pieces)
        if (!p.clipped && rect.contains(p.at.toPoint()))
            inside.append(p);
    std::stable_sort(inside.begin(), inside.end(), [](const DrawnPiece& a, const DrawnPiece& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QString text;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        if (i > 0 && inside[i].at.y() != inside[i - 1].at.y())
            text += QLatin1Char('\n');
        text += inside[i].text;
    }
    return text;
}

// The raster back end: device-space primitives painted with QPainter on a
// QImage, with dashes in pen-width units and the blend modes Qt lacks
// computed per pixel.
#pragma once

#include <CoreGraphics/CGContextBackEnd.h>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

class QFont;

namespace Carbon::Qt {

// A device path in Qt's coordinates through the map.
QPainterPath ToQt(const DevicePath& path, const QTransform& map);
QTransform FromCG(const CGAffineTransform& transform);
// A colour with the state's alpha, each component clamped to 0...1.
QColor ToQt(const RGBA& color, CGFloat alpha);

// The font of a family at a pixel size (72 per inch), unhinted.
QFont MakeFont(const std::string& family, CGFloat pixelSize, bool bold, bool italic);

class RasterBackEnd : public BackEnd {
public:
    // The image is y-down; the device is y-up, so row 0 is the device's top.
    explicit RasterBackEnd(QImage* image)
        : mImage(image) {}

    void FillPath(const DevicePath& path, bool evenOdd, const GraphicsState& state) override;
    void StrokePath(const DevicePath& path, const GraphicsState& state) override;
    void DrawImage(CGImageRef image, CGRect rect, const GraphicsState& state) override;
    void DrawShading(CGShadingRef shading, const GraphicsState& state) override;
    void DrawText(const TextRun& run, const GraphicsState& state) override;

    // The image's pixels as a QImage (premultiplied when the image is).
    static QImage ToQImage(CGImageRef image);

protected:
    // Called after each primitive with the part of the image it may have
    // changed.
    virtual void Painted(const QRect& changed) { (void)changed; }
    // Whether Painted wants the changed area now: text is measured again
    // to find it, which a back end that copies nothing need not pay for.
    virtual bool WantsChanges() const { return false; }
    // The part of the image a primitive can reach: its device bounds (null:
    // everywhere) within the clip.
    QRect Reach(const GraphicsState& state, CGRect deviceBounds) const;

    QImage* mImage;
};

} // namespace Carbon::Qt

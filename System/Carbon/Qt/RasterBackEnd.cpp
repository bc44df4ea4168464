#include "RasterBackEnd.h"

#include "LineFitting.h"

#include <CoreGraphics/CGImage.h>
#include <CoreGraphics/CGShading.h>

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QRadialGradient>

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Carbon::Qt {

QPainterPath ToQt(const DevicePath& path, const QTransform& map) {
    QPainterPath out;
    for (const DevicePath::Element& e : path.elements) {
        QPointF p[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = map.map(QPointF(e.points[i].x, e.points[i].y));
        }
        switch (e.op) {
        case DevicePath::Op::kMove:
            out.moveTo(p[0]);
            break;
        case DevicePath::Op::kLine:
            out.lineTo(p[0]);
            break;
        case DevicePath::Op::kCurve:
            out.cubicTo(p[0], p[1], p[2]);
            break;
        case DevicePath::Op::kClose:
            out.closeSubpath();
            break;
        }
    }
    return out;
}

QTransform FromCG(const CGAffineTransform& t) {
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

QColor ToQt(const RGBA& c, CGFloat alpha) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.b, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.a * alpha, 0.0, 1.0)));
}

namespace {

// The shared conversions beside this file's own overloads of ToQt.
using Carbon::Qt::ToQt;

QPainter::CompositionMode ToQt(CGBlendMode mode) {
    switch (mode) {
    case kCGBlendModeMultiply:
        return QPainter::CompositionMode_Multiply;
    case kCGBlendModeScreen:
        return QPainter::CompositionMode_Screen;
    case kCGBlendModeOverlay:
        return QPainter::CompositionMode_Overlay;
    case kCGBlendModeDarken:
        return QPainter::CompositionMode_Darken;
    case kCGBlendModeLighten:
        return QPainter::CompositionMode_Lighten;
    case kCGBlendModeCopy:
        return QPainter::CompositionMode_Source;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

double Lum(double r, double g, double b) {
    return 0.3 * r + 0.59 * g + 0.11 * b;
}

// The backdrop's hue and saturation with the source's luminosity, each
// channel 0..1, clipped into range as the separable formula says.
void SetLum(double& r, double& g, double& b, double l) {
    double d = l - Lum(r, g, b);
    r += d;
    g += d;
    b += d;
    double lum = Lum(r, g, b);
    double mn = std::min({r, g, b}), mx = std::max({r, g, b});
    if (mn < 0) {
        r = lum + (r - lum) * lum / (lum - mn);
        g = lum + (g - lum) * lum / (lum - mn);
        b = lum + (b - lum) * lum / (lum - mn);
    }
    if (mx > 1) {
        r = lum + (r - lum) * (1 - lum) / (mx - lum);
        g = lum + (g - lum) * (1 - lum) / (mx - lum);
        b = lum + (b - lum) * (1 - lum) / (mx - lum);
    }
}

// Composites a layer onto the image with the luminosity blend, per pixel:
// co = cs·(1 − ab) + cb·(1 − as) + as·ab·B(cb, cs), premultiplied. Only
// the pixels within the area are visited: the layer is empty elsewhere.
void CompositeLuminosity(QImage& target, const QImage& layer, const QRect& area) {
    const QRect within = area.intersected(target.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
        const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x) {
            double as = qAlpha(src[x]) / 255.0;
            if (as == 0) {
                continue;
            }
            double ab = qAlpha(dst[x]) / 255.0;
            double sr = qRed(src[x]) / 255.0, sg = qGreen(src[x]) / 255.0,
                   sb = qBlue(src[x]) / 255.0;
            double br = qRed(dst[x]) / 255.0, bg = qGreen(dst[x]) / 255.0,
                   bb = qBlue(dst[x]) / 255.0;
            // Unpremultiplied colours for the blend function.
            double ur = ab != 0 ? br / ab : 0, ug = ab != 0 ? bg / ab : 0,
                   ub = ab != 0 ? bb / ab : 0;
            double mr = ur, mg = ug, mb = ub;
            SetLum(mr, mg, mb, Lum(sr / as, sg / as, sb / as));
            auto channel = [&](double s, double b, double m) {
                return std::clamp(s * (1 - ab) + b * (1 - as) + as * ab * m, 0.0, 1.0);
            };
            double ao = as + ab - as * ab;
            dst[x] = qRgba(static_cast<int>(std::lround(channel(sr, br, mr) * 255)),
                           static_cast<int>(std::lround(channel(sg, bg, mg) * 255)),
                           static_cast<int>(std::lround(channel(sb, bb, mb) * 255)),
                           static_cast<int>(std::lround(ao * 255)));
        }
    }
}

} // namespace

namespace {

// One pass of a box blur of the given radius over the alpha channel, along
// rows (or columns).
void BoxBlur(std::vector<float>& alpha, int width, int height, int radius, bool rows) {
    std::vector<float> out(alpha.size());
    int length = rows ? width : height;
    int lines = rows ? height : width;
    float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& {
            return rows ? alpha[static_cast<std::size_t>(line) * width + i]
                        : alpha[static_cast<std::size_t>(i) * width + line];
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? at(i) : 0;
        }
        for (int i = 0; i < length; ++i) {
            std::size_t index = rows ? static_cast<std::size_t>(line * width + i)
                                     : static_cast<std::size_t>(i * width + line);
            out[index] = sum * scale;
            int leaving = i - radius;
            int entering = i + radius + 1;
            sum -= (leaving >= 0 && leaving < length) ? at(leaving) : 0;
            sum += (entering >= 0 && entering < length) ? at(entering) : 0;
        }
    }
    alpha.swap(out);
}

// The shadow of a layer: its coverage in the shadow colour, blurred (three
// box passes each way, close to a Gaussian of half the blur as its
// deviation) and moved by the offset, which is in device space (y up).
QImage Shadow(const QImage& layer, const GraphicsState& state, QPoint* outOffset) {
    int width = layer.width();
    int height = layer.height();
    std::vector<float> alpha(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            alpha[static_cast<std::size_t>(y) * width + x] = qAlpha(row[x]) / 255.0f;
        }
    }
    double sigma = std::max(0.0, static_cast<double>(state.shadowBlur)) / 2;
    int radius = static_cast<int>(std::lround(sigma * std::sqrt(3.0)));
    if (radius > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            BoxBlur(alpha, width, height, radius, true);
            BoxBlur(alpha, width, height, radius, false);
        }
    }
    const RGBA& c = state.shadowColor;
    double a = std::clamp(c.a * state.alpha, 0.0, 1.0);
    QImage shadow(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            double coverage =
                std::clamp(alpha[static_cast<std::size_t>(y) * width + x] * a, 0.0, 1.0);
            row[x] = qRgba(static_cast<int>(std::lround(c.r * coverage * 255)),
                           static_cast<int>(std::lround(c.g * coverage * 255)),
                           static_cast<int>(std::lround(c.b * coverage * 255)),
                           static_cast<int>(std::lround(coverage * 255)));
        }
    }
    *outOffset = QPoint(static_cast<int>(std::lround(state.shadowOffset.width)),
                        -static_cast<int>(std::lround(state.shadowOffset.height)));
    return shadow;
}

// Whether the elements from first, up to the next move, are a rectangle
// along the axes with whole-pixel corners, and if so that rectangle in the
// image's rows (y down) and which way its corners turn; and where the next
// subpath starts.
bool IsPixelRect(const DevicePath& path, std::size_t first, int imageHeight, QRect* out,
                 bool* counterclockwise, std::size_t* next) {
    // A move, three lines and a close, as a rectangle is added; a fourth
    // line back to the start may stand before the close.
    std::size_t end = first + 1;
    while (end < path.elements.size() && path.elements[end].op != DevicePath::Op::kMove) {
        ++end;
    }
    *next = end;
    const DevicePath::Element* elements = path.elements.data() + first;
    std::size_t count = end - first;
    if (count < 4 || count > 6 || elements[0].op != DevicePath::Op::kMove) {
        return false;
    }
    if (elements[count - 1].op == DevicePath::Op::kClose) {
        --count;
    }
    if (count == 5 && (elements[4].op != DevicePath::Op::kLine ||
                       elements[4].points[0].x != elements[0].points[0].x ||
                       elements[4].points[0].y != elements[0].points[0].y)) {
        return false;
    }
    if (count != 4 && count != 5) {
        return false;
    }
    CGPoint corners[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0 && elements[i].op != DevicePath::Op::kLine) {
            return false;
        }
        corners[i] = elements[i].points[0];
        if (corners[i].x != std::floor(corners[i].x) || corners[i].y != std::floor(corners[i].y) ||
            std::abs(corners[i].x) > 1e6 || std::abs(corners[i].y) > 1e6) {
            return false;
        }
    }
    // Each side runs along one axis only, and the sides turn at every
    // corner: upright and level by turns.
    bool upright[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const CGPoint& a = corners[i];
        const CGPoint& b = corners[(i + 1) % 4];
        if ((a.x == b.x) == (a.y == b.y)) {
            return false;
        }
        upright[i] = a.x == b.x;
    }
    if (upright[0] == upright[1] || upright[1] == upright[2] || upright[2] == upright[3]) {
        return false;
    }
    const CGFloat turn = (corners[1].x - corners[0].x) * (corners[2].y - corners[1].y) -
                         (corners[1].y - corners[0].y) * (corners[2].x - corners[1].x);
    *counterclockwise = turn > 0;
    CGFloat minX = std::min({corners[0].x, corners[1].x, corners[2].x});
    CGFloat maxX = std::max({corners[0].x, corners[1].x, corners[2].x});
    CGFloat minY = std::min({corners[0].y, corners[1].y, corners[2].y});
    CGFloat maxY = std::max({corners[0].y, corners[1].y, corners[2].y});
    *out = QRect(static_cast<int>(minX), imageHeight - static_cast<int>(maxY),
                 static_cast<int>(maxX - minX), static_cast<int>(maxY - minY));
    return true;
}

// Whether the clip is one or more rectangles along the axes with
// whole-pixel corners that together cover what the path covers, and if so
// those pixels. Several rectangles qualify when the fill rule is the
// nonzero winding one and all turn the same way, as added rectangles do:
// they cover their union then, overlaps included.
bool IsPixelRegion(const ClipPath& clip, int imageHeight, QRegion* out) {
    const DevicePath& path = clip.path;
    if (path.elements.empty()) {
        return false;
    }
    QRegion region;
    bool firstTurn = false;
    for (std::size_t first = 0, next = 0; first < path.elements.size(); first = next) {
        QRect rect;
        bool counterclockwise = false;
        if (!IsPixelRect(path, first, imageHeight, &rect, &counterclockwise, &next)) {
            return false;
        }
        if (first == 0) {
            firstTurn = counterclockwise;
        } else if (clip.evenOdd || counterclockwise != firstTurn) {
            return false;
        }
        region += rect;
    }
    *out = region;
    return true;
}

void SetClips(QPainter& painter, const GraphicsState& state, const QTransform& flip) {
    // Rectangles on whole pixels, the usual clip of a view and the pieces a
    // redraw of some views leaves, become one region clip: Qt clips to
    // rectangles far faster than to a path and covers the same pixels. Other
    // shapes clip as paths within it.
    const int imageHeight = static_cast<int>(std::lround(flip.dy()));
    QRegion region;
    bool hasRegion = false;
    std::vector<const ClipPath*> paths;
    for (const ClipPath& clip : state.clips) {
        QRegion pixels;
        if (IsPixelRegion(clip, imageHeight, &pixels)) {
            region = hasRegion ? region.intersected(pixels) : pixels;
            hasRegion = true;
        } else {
            paths.push_back(&clip);
        }
    }
    if (hasRegion && region.isEmpty()) {
        // Nothing shows; the paths say so as they always have.
        paths.clear();
        hasRegion = false;
        for (const ClipPath& clip : state.clips) {
            paths.push_back(&clip);
        }
    }
    if (hasRegion) {
        if (region.rectCount() == 1) {
            painter.setClipRect(region.boundingRect());
        } else {
            painter.setClipRegion(region);
        }
    }
    for (const ClipPath* clip : paths) {
        QPainterPath path = ToQt(clip->path, flip);
        path.setFillRule(clip->evenOdd ? ::Qt::OddEvenFill : ::Qt::WindingFill);
        painter.setClipPath(path, painter.hasClipping() ? ::Qt::IntersectClip : ::Qt::ReplaceClip);
    }
}

} // namespace

// Paints straight onto the image, or, for the blends Qt lacks and for
// shadows, into a layer that is then composited: first its shadow, then
// the layer itself, both within the clip.
template <typename PaintFunction>
static void Paint(QImage& image, const GraphicsState& state, PaintFunction paint) {
    const QTransform flip(1, 0, 0, -1, 0, image.height());
    bool luminosity = state.blend == kCGBlendModeLuminosity;
    bool shadowed = state.hasShadow && state.shadowColor.a > 0;
    bool layered = luminosity || shadowed;
    QImage layer;
    if (layered) {
        layer = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(::Qt::transparent);
    }
    // What a clipped layer can cover, in device pixels (one more on each
    // side for antialiased edges).
    QRect reach = image.rect();
    {
        QPainter painter(layered ? &layer : &image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A shadow falls from the whole shape; the clip applies when the
        // layer is composited.
        if (!shadowed) {
            SetClips(painter, state, flip);
            if (painter.hasClipping()) {
                reach = painter.clipBoundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
            }
        }
        if (!layered) {
            painter.setCompositionMode(ToQt(state.blend));
        }
        paint(painter, flip);
    }
    if (!layered) {
        return;
    }
    if (shadowed) {
        QPoint offset;
        QImage shadow = Shadow(layer, state, &offset);
        QPainter painter(&image);
        SetClips(painter, state, flip);
        painter.drawImage(offset, shadow);
        if (luminosity) {
            // The luminosity blend composites the layer unclipped: clip it
            // here first.
            QImage clipped(image.size(), QImage::Format_ARGB32_Premultiplied);
            clipped.fill(::Qt::transparent);
            QPainter clipper(&clipped);
            SetClips(clipper, state, flip);
            clipper.drawImage(0, 0, layer);
            clipper.end();
            layer = clipped;
        } else {
            painter.setCompositionMode(ToQt(state.blend));
            painter.drawImage(0, 0, layer);
        }
    }
    if (luminosity) {
        CompositeLuminosity(image, layer, reach);
    }
}

namespace {

CGRect DeviceBounds(const DevicePath& path, CGFloat outset) {
    CGFloat minX = std::numeric_limits<CGFloat>::infinity(), minY = minX, maxX = -minX,
            maxY = -minX;
    for (const DevicePath::Element& e : path.elements) {
        int count = e.op == DevicePath::Op::kCurve ? 3 : e.op == DevicePath::Op::kClose ? 0 : 1;
        for (int i = 0; i < count; ++i) {
            minX = std::min(minX, e.points[i].x);
            minY = std::min(minY, e.points[i].y);
            maxX = std::max(maxX, e.points[i].x);
            maxY = std::max(maxY, e.points[i].y);
        }
    }
    if (minX > maxX) {
        return CGRectNull;
    }
    return CGRectMake(minX - outset, minY - outset, maxX - minX + 2 * outset,
                      maxY - minY + 2 * outset);
}

} // namespace

QRect RasterBackEnd::Reach(const GraphicsState& state, CGRect device) const {
    CGRect reach = CGRectMake(0, 0, mImage->width(), mImage->height());
    if (!state.clips.empty()) {
        reach = CGRectIntersection(reach, state.clipBox);
    }
    if (!CGRectIsNull(device) && !state.hasShadow) {
        reach = CGRectIntersection(reach, device);
    }
    if (CGRectIsNull(reach)) {
        return QRect();
    }
    // Image rows run top down; the device's y runs up. One pixel more on
    // each side covers antialiasing.
    int left = static_cast<int>(std::floor(CGRectGetMinX(reach))) - 1;
    int right = static_cast<int>(std::ceil(CGRectGetMaxX(reach))) + 1;
    int top = mImage->height() - static_cast<int>(std::ceil(CGRectGetMaxY(reach))) - 1;
    int bottom = mImage->height() - static_cast<int>(std::floor(CGRectGetMinY(reach))) + 1;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(mImage->rect());
}

void RasterBackEnd::FillPath(const DevicePath& path, bool evenOdd, const GraphicsState& state) {
    Paint(*mImage, state, [&](QPainter& painter, const QTransform& flip) {
        QPainterPath qtPath = ToQt(path, flip);
        qtPath.setFillRule(evenOdd ? ::Qt::OddEvenFill : ::Qt::WindingFill);
        painter.fillPath(qtPath, ToQt(state.fill, state.alpha));
    });
    Painted(Reach(state, DeviceBounds(path, 0)));
}

void RasterBackEnd::StrokePath(const DevicePath& path, const GraphicsState& state) {
    Paint(*mImage, state, [&](QPainter& painter, const QTransform& flip) {
        // The pen lives in user space: draw the user-space path under the
        // transform, so widths and dashes scale as the transform says.
        QTransform ctm = FromCG(state.ctm);
        bool invertible = false;
        QTransform toUser = ctm.inverted(&invertible);
        if (!invertible) {
            return;
        }
        painter.setTransform(ctm * flip);
        QPen pen(ToQt(state.stroke, state.alpha));
        CGFloat width = state.lineWidth > 0 ? state.lineWidth : 0.0001;
        pen.setWidthF(width);
        pen.setCapStyle(state.cap == kCGLineCapRound    ? ::Qt::RoundCap
                        : state.cap == kCGLineCapSquare ? ::Qt::SquareCap
                                                        : ::Qt::FlatCap);
        pen.setJoinStyle(state.join == kCGLineJoinRound   ? ::Qt::RoundJoin
                         : state.join == kCGLineJoinBevel ? ::Qt::BevelJoin
                                                          : ::Qt::MiterJoin);
        if (!state.dashes.empty()) {
            // Qt measures dashes in pen widths; an odd count repeats once.
            QList<qreal> pattern;
            for (int copy = 0; copy < (state.dashes.size() % 2 ? 2 : 1); ++copy) {
                for (CGFloat length : state.dashes) {
                    pattern.append(std::max(length, 0.0) / width);
                }
            }
            pen.setDashPattern(pattern);
            pen.setDashOffset(state.dashPhase / width);
        }
        painter.setPen(pen);
        painter.drawPath(ToQt(path, toUser));
    });
    CGFloat scale = std::sqrt(std::abs(state.ctm.a * state.ctm.d - state.ctm.b * state.ctm.c));
    // Miter joins can reach several widths past the path.
    Painted(Reach(state, DeviceBounds(path, state.lineWidth * scale * 5 + 1)));
}

QImage RasterBackEnd::ToQImage(CGImageRef image) {
    bool premultiplied = CGImageGetAlphaInfo(image) == kCGImageAlphaPremultipliedFirst;
    int width = static_cast<int>(CGImageGetWidth(image));
    int height = static_cast<int>(CGImageGetHeight(image));
    QImage out(width, height,
               premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    const auto* bytes =
        static_cast<const unsigned char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
    std::size_t stride = CGImageGetBytesPerRow(image);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bytes + y * stride;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + x * 4;
            line[x] = qRgba(p[1], p[2], p[3], p[0]);
        }
    }
    return out;
}

void RasterBackEnd::DrawImage(CGImageRef image, CGRect rect, const GraphicsState& state) {
    QImage pixels = ToQImage(image);
    Paint(*mImage, state, [&](QPainter& painter, const QTransform& flip) {
        // The image's first row goes to the rectangle's top in y-up space.
        QTransform upright(1, 0, 0, -1, 0, CGRectGetMinY(rect) + CGRectGetMaxY(rect));
        painter.setTransform(upright * FromCG(state.ctm) * flip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(std::clamp(state.alpha, 0.0, 1.0));
        painter.drawImage(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height),
                          pixels);
    });
    Painted(Reach(state, CGRectApplyAffineTransform(rect, state.ctm)));
}

void RasterBackEnd::DrawShading(CGShadingRef shading, const GraphicsState& state) {
    ShadingGeometry g = GetShadingGeometry(shading);
    QGradientStops stops;
    const int kSamples = 256;
    for (int i = 0; i < kSamples; ++i) {
        CGFloat t = static_cast<CGFloat>(i) / (kSamples - 1);
        CGFloat rgba[4];
        EvaluateShading(shading, t, rgba);
        stops.append({t, ToQt(RGBA{rgba[0], rgba[1], rgba[2], rgba[3]}, 1)});
    }
    Paint(*mImage, state, [&](QPainter& painter, const QTransform& flip) {
        QTransform ctm = FromCG(state.ctm);
        bool invertible = false;
        QTransform toUser = ctm.inverted(&invertible);
        if (!invertible) {
            return;
        }
        painter.setTransform(ctm * flip);
        painter.setOpacity(std::clamp(state.alpha, 0.0, 1.0));
        // Everything the device shows, in user space.
        QRectF everything =
            toUser.mapRect(QRectF(0, 0, mImage->width(), mImage->height())).adjusted(-1, -1, 1, 1);
        QPainterPath area;
        if (!g.radial) {
            QPointF start(g.start.x, g.start.y), end(g.end.x, g.end.y);
            QPointF d = end - start;
            qreal length = std::hypot(d.x(), d.y());
            if (length == 0) {
                return;
            }
            // The band between the ends, open on each extended side.
            qreal far = (std::abs(everything.width()) + std::abs(everything.height()) +
                         std::hypot(start.x() - everything.center().x(),
                                    start.y() - everything.center().y())) /
                            length +
                        2;
            QPointF n(-d.y() / length * far * length, d.x() / length * far * length);
            qreal from = g.extendStart ? -far : 0;
            qreal to = g.extendEnd ? far : 1;
            QPolygonF band({start + d * from + n, start + d * to + n, start + d * to - n,
                            start + d * from - n});
            area.addPolygon(band);
            QLinearGradient gradient(start, end);
            gradient.setStops(stops);
            painter.fillPath(area, gradient);
        } else {
            QPointF start(g.start.x, g.start.y), end(g.end.x, g.end.y);
            if (g.extendEnd) {
                area.addRect(everything);
            } else {
                area.addEllipse(end, g.endRadius, g.endRadius);
            }
            if (!g.extendStart && g.startRadius > 0) {
                QPainterPath inner;
                inner.addEllipse(start, g.startRadius, g.startRadius);
                area = area.subtracted(inner);
            }
            QRadialGradient gradient(end, g.endRadius, start, g.startRadius);
            gradient.setStops(stops);
            painter.fillPath(area, gradient);
        }
    });
    Painted(Reach(state, CGRectNull));
}

QFont MakeFont(const std::string& family, CGFloat pixelSize, bool bold, bool italic) {
    QFont font(QString::fromStdString(family));
    // Sizes are pixels at 72 per inch: never point sizes.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

void RasterBackEnd::DrawText(const TextRun& run, const GraphicsState& state) {
    const QFont font = MakeFont(run.family, run.pixelSize, run.bold, run.italic);
    const QString text =
        QString::fromUtf16(run.text.data(), static_cast<qsizetype>(run.text.size()));
    CountUnitsLaidOut(text.size());
    Paint(*mImage, state, [&](QPainter& painter, const QTransform& flip) {
        QTransform toDevice = FromCG(state.ctm) * flip;
        painter.setTransform(toDevice);
        painter.translate(run.origin.x, run.origin.y);
        // A y-up user space would mirror the glyphs: flip locally at the
        // baseline so the text stays upright and reads left to right.
        if (toDevice.determinant() < 0) {
            painter.scale(1, -1);
        }
        painter.setFont(font);
        painter.setPen(ToQt(run.color, state.alpha));
        painter.drawText(QPointF(0, 0), text);
    });
    if (!WantsChanges()) {
        return;
    }
    // The run reaches no further than its advance and a line's height on
    // either side of the baseline (the user space may point up or down).
    QFontMetricsF metrics(font);
    qreal advance = metrics.horizontalAdvance(text);
    qreal reach = metrics.height() + metrics.maxWidth();
    CGRect user = CGRectMake(run.origin.x - metrics.maxWidth(), run.origin.y - reach,
                             advance + 2 * metrics.maxWidth(), 2 * reach);
    Painted(Reach(state, CGRectApplyAffineTransform(user, state.ctm)));
}

} // namespace Carbon::Qt

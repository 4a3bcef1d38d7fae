#pragma once

#include "shell/theme/glasstheme.h"

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqml.h>

namespace kestrival {


/// @brief The glass window background: the material's stand-in colour with the two blurred colour
/// blobs, drawn in C++ so it renders on every scene-graph backend. Takes no pointer events.
///
/// Built from scene-graph nodes (a filled rectangle and the two shared blob images, composited with
/// their opacities) rather than painted into an image of the item's size: a window-sized picture
/// would be held twice by the software renderer while the blobs are already in memory once.
class GlassBackdrop : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrival::GlassPalette *theme READ theme WRITE setTheme NOTIFY themeChanged)

public:
    explicit GlassBackdrop(QQuickItem *parent = nullptr);

    GlassPalette *theme() const { return m_theme; }
    void setTheme(GlassPalette *theme);

    /// One blurred blob: a disc of `diameter` blurred with a Gaussian of `blurRadius`, as an image
    /// centred on the disc (premultiplied, as the renderers draw it without a conversion), at
    /// 1/`blobScale` of its size: it changes slowly everywhere, so drawn `blobScale` times larger
    /// with linear filtering it differs from one drawn at full size by a unit or two of colour.
    static QImage blob(const QColor &color, double diameter, double blurRadius);
    static constexpr int blobScale = 2;

Q_SIGNALS:
    void themeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    GlassPalette *m_theme = nullptr;
    QImage m_first;
    QImage m_second;
};

} // namespace kestrival

#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqml.h>

#include <optional>

namespace kestrival {

/// @brief A blurred shadow of a rounded rectangle, for cards on the software backend too. It is laid
/// out `margin` larger on every side than the shape that casts the shadow, and drawn `offsetY` lower.
///
/// Drawn as a nine-patch: only the corners and one row and column of the edges are rendered and
/// blurred, and the scene graph stretches the edges; away from the corners every row (and column) of
/// a blurred rounded rectangle is the same, so the picture is the one a full-size image would give,
/// for a small part of its memory.
class SoftShadow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius MEMBER m_cornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(double blurRadius MEMBER m_blurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(double offsetY MEMBER m_offsetY NOTIFY offsetYChanged)
    Q_PROPERTY(double shadowOpacity MEMBER m_opacity NOTIFY shadowOpacityChanged)
    Q_PROPERTY(double margin MEMBER m_margin NOTIFY marginChanged)
    /// Black for a shadow; a glow takes a colour of its own.
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY colorChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    /// The nine-patch for a shadow item of `size`: the image, and how many of its pixels on the
    /// left, top, right and bottom are drawn as they are (the one row and column between them is
    /// stretched to fill `size`). Null when the shadow has nothing to draw.
    struct Patch
    {
        QImage image;
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Patch patch(QSize size) const;

    /// The whole shadow for an item of `size`, as one image: what the nine-patch stretches back to.
    QImage render(QSize size) const;

Q_SIGNALS:
    void cornerRadiusChanged();
    void blurRadiusChanged();
    void offsetYChanged();
    void shadowOpacityChanged();
    void marginChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    double m_cornerRadius = 14;
    double m_blurRadius = 8;
    double m_offsetY = 2;
    double m_opacity = 0.2;
    double m_margin = 20;
    QColor m_color = Qt::black;
    // What the node's image was made for; a change of any of it makes a new one.
    struct Key
    {
        QSize size;
        double cornerRadius, blurRadius, opacity, margin;
        QRgb color;
        bool operator==(const Key &) const = default;
    };
    std::optional<Key> m_built;
};

} // namespace kestrival

#pragma once

#include <QImage>
#include "shell/theme/glasstheme.h"

#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

namespace kestrival {


/// @brief The glass window background: the material's stand-in colour with the two blurred colour
/// blobs, drawn in C++ so it renders on every scene-graph backend. Takes no pointer events.
class GlassBackdrop : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrival::GlassPalette *theme READ theme WRITE setTheme NOTIFY themeChanged)

public:
    explicit GlassBackdrop(QQuickItem *parent = nullptr);

    GlassPalette *theme() const { return m_theme; }
    void setTheme(GlassPalette *theme);

    void paint(QPainter *painter) override;

    /// One blurred blob: a disc of `diameter` blurred with a Gaussian of `blurRadius`, as an image
    /// centred on the disc.
    static QImage blob(const QColor &color, double diameter, double blurRadius);

Q_SIGNALS:
    void themeChanged();

private:
    GlassPalette *m_theme = nullptr;
    QImage m_first;
    QImage m_second;
};

} // namespace kestrival

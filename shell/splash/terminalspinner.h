#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

namespace kestrival {

/// @brief The splash's spinner: a track circle and an amber arc over 0.72 of it; the view turns it.
class TerminalSpinnerArc : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TerminalSpinnerArc(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

} // namespace kestrival

#pragma once

#include <QObject>
#include <QRect>
#include <QRegion>
#include <QString>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace kestrival {

/// @brief The floating "Hold Ctrl+Q to quit" panel: made on first use, then kept and only hidden.
/// It never takes the keyboard focus nor the pointer, and shows centred on the visible main window,
/// or on the screen when there is none.
class QuitWarning : public QObject
{
    Q_OBJECT

public:
    static constexpr int width = 320;
    static constexpr int height = 64;

    explicit QuitWarning(QQmlEngine &engine, QObject *parent = nullptr);
    ~QuitWarning() override;

    /// The panel's text, from the bound keys.
    static QString text();
    /// The window's shape: a rectangle of `size` with corners of `radius`.
    static QRegion roundedShape(const QSize &size, int radius);
    /// Where the panel goes over `reference` (the main window's frame, or the screen).
    static QRect frameOver(const QRect &reference);

    void show();
    void hide();
    /// The panel's window; none before the first `show`.
    QQuickWindow *window() const { return m_window.get(); }

private:
    QQmlEngine &m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace kestrival

#include "shell/theme/accessiblestates.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QColor>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>

namespace kestrival {

namespace {

/// Qt Quick's own interface for an item with the states it leaves out added. Everything else is
/// Qt Quick's: the wrapper forwards every call.
class StatefulItemAccessible : public QAccessibleInterface
{
public:
    StatefulItemAccessible(QQuickItem *item, QAccessibleInterface *inner)
        : m_item(item)
        , m_inner(inner)
        , m_innerId(QAccessible::uniqueId(inner))
    {
        // Assistive technology caches states: tell it when the enabled state changes.
        m_enabledWatch = QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }
    ~StatefulItemAccessible() override
    {
        QObject::disconnect(m_enabledWatch);
        // Qt Quick's interface sits in the cache too (it was made through it); it goes with ours.
        QAccessible::deleteAccessibleInterface(m_innerId);
    }

    bool isValid() const override { return m_item && m_inner->isValid(); }
    QObject *object() const override { return m_item; }
    QWindow *window() const override { return m_inner->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override
    {
        return m_inner->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return m_inner->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return m_inner->childAt(x, y); }
    QAccessibleInterface *parent() const override { return m_inner->parent(); }
    QAccessibleInterface *child(int index) const override
    {
        if (!readTopDown())
            return m_inner->child(index);
        return childrenTopDown().value(index);
    }
    int childCount() const override { return m_inner->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!readTopDown())
            return m_inner->indexOfChild(child);
        return childrenTopDown().indexOf(const_cast<QAccessibleInterface *>(child));
    }
    QString text(QAccessible::Text t) const override { return m_inner->text(t); }
    void setText(QAccessible::Text t, const QString &text) override { m_inner->setText(t, text); }
    QRect rect() const override { return m_inner->rect(); }
    QAccessible::Role role() const override { return m_inner->role(); }
    QColor foregroundColor() const override { return m_inner->foregroundColor(); }
    QColor backgroundColor() const override { return m_inner->backgroundColor(); }
    void *interface_cast(QAccessible::InterfaceType type) override { return m_inner->interface_cast(type); }

    QAccessible::State state() const override
    {
        QAccessible::State state = m_inner->state();
        if (!m_item)
            return state;
        if (!m_item->isEnabled())
            state.disabled = true;
        const QVariant expanded = m_item->property("accessibleExpanded");
        if (expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
        }
        return state;
    }

private:
    // Qt Quick lists an item's children in the order they were given to it, and a menu's entries
    // inserted later (the projects ahead of "Add Project…") are given last: a menu is read in the
    // order it shows its entries, from the top.
    bool readTopDown() const { return m_inner->role() == QAccessible::PopupMenu; }
    QList<QAccessibleInterface *> childrenTopDown() const
    {
        QList<QAccessibleInterface *> children;
        for (int i = 0; i < m_inner->childCount(); ++i) {
            if (QAccessibleInterface *child = m_inner->child(i))
                children.append(child);
        }
        std::stable_sort(children.begin(), children.end(), [](QAccessibleInterface *a, QAccessibleInterface *b) {
            return a->rect().top() < b->rect().top();
        });
        return children;
    }

    QPointer<QQuickItem> m_item;
    QAccessibleInterface *m_inner;
    QAccessible::Id m_innerId;
    QMetaObject::Connection m_enabledWatch;
};

bool makingInner = false;

QAccessibleInterface *statefulItemFactory(const QString &className, QObject *object)
{
    // Qt Quick's factory answers at the plain item class; this one answers at the item's own class
    // (always further down the hierarchy), so it is asked first, and asks Qt Quick in turn.
    if (makingInner || !object || !object->isQuickItemType() || className == QLatin1String("QQuickItem"))
        return nullptr;
    makingInner = true;
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(object);
    makingInner = false;
    if (!inner)
        return nullptr;
    return new StatefulItemAccessible(static_cast<QQuickItem *>(object), inner);
}

} // namespace

void installAccessibleStates()
{
    QAccessible::installFactory(statefulItemFactory);
}

} // namespace kestrival

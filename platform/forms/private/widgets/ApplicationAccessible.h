#pragma once

#include <QAccessibleObject>

namespace forms {

// The application as a screen reader walks it: its top-level windows, popup menus included
// while they are open (Qt leaves popups out of its application's children, so an open
// context menu could be read only by following the focus), and a form's window in the role
// of a frame. `install` puts it in place of Qt's own, once per process. GUI thread only.
class ApplicationAccessible : public QAccessibleObject {
public:
    static void install();

    explicit ApplicationAccessible(QObject* application);

    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }
};

} // namespace forms

// What a screen reader hears announced by a window, for the viewer's tests.
#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

#include <string>
#include <vector>

// The names of the window's notifications, the announcements a screen reader hears, in the
// order they were first made (the window keeps four, in turn).
inline std::vector<std::string> Announced(QWidget& window) {
    std::vector<std::string> names;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&window);
    for (int i = 0; iface && i < iface->childCount(); ++i)
        if (QAccessibleInterface* c = iface->child(i); c && c->role() == QAccessible::Notification)
            names.push_back(c->text(QAccessible::Name).toStdString());
    return names;
}

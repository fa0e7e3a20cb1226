#pragma once
// Menus with command ids: a command reaches one handler with its id; before a menu shows, an
// update handler decides each item's enabled and checked state.
#include <QMenu>
#include <functional>
#include <map>

struct SCmdUI {
    int id = 0;
    bool enabled = true;
    bool checked = false;
};

class CCommandMenu {
public:
    explicit CCommandMenu(QMenu* menu);
    // The menu's signals reach this object: it stays where it was made.
    CCommandMenu(const CCommandMenu&) = delete;
    CCommandMenu& operator=(const CCommandMenu&) = delete;
    QAction* AddItem(int commandId, const QString& text, bool checkable = false);
    QAction* FindItem(int commandId) const;
    // Runs the update handler over every item (also done when the menu is about to show).
    void UpdateItems();
    // Triggers a command as if chosen.
    void Trigger(int commandId);

    std::function<void(int)> onCommand;
    std::function<void(SCmdUI&)> onUpdate;

private:
    QMenu* m_menu;
    std::map<int, QAction*> m_items;
};

/*
 * Ties command ids to menu actions, sends their triggers to onCommand, and lets onUpdate set their
 * state just before the menu shows. The connections belong to the menu but capture this object, so
 * it must live as long as the menu can emit signals.
 */
#include "platform/desktop/menu.h"

CCommandMenu::CCommandMenu(QMenu* menu) : m_menu(menu) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this] { UpdateItems(); });
}

QAction* CCommandMenu::AddItem(int commandId, const QString& text, bool checkable) {
    QAction* a = m_menu->addAction(text);
    a->setCheckable(checkable);
    QObject::connect(a, &QAction::triggered, m_menu, [this, commandId] {
        if (onCommand) onCommand(commandId);
    });
    // Adding an id again makes the newer action the one found and updated.
    m_items[commandId] = a;
    return a;
}

QAction* CCommandMenu::FindItem(int commandId) const {
    auto it = m_items.find(commandId);
    return it == m_items.end() ? nullptr : it->second;
}

void CCommandMenu::UpdateItems() {
    if (!onUpdate) return;
    for (auto& [id, a] : m_items) {
        // Starts from the current state, so an item the handler leaves alone stays as it was.
        SCmdUI ui{id, a->isEnabled(), a->isChecked()};
        onUpdate(ui);
        a->setEnabled(ui.enabled);
        // setChecked does not emit triggered, so refreshing a check mark runs no command.
        if (a->isCheckable()) a->setChecked(ui.checked);
    }
}

// Goes by the state last set and does not run the update handler first; unknown and disabled
// commands do nothing.
void CCommandMenu::Trigger(int commandId) {
    if (QAction* a = FindItem(commandId))
        if (a->isEnabled()) a->trigger();
}

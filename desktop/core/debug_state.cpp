/*
 * Keeps one process-wide list of plain pointers to debug items, which it does not own. Items enter
 * the list when built and leave it when destroyed; one built before Create, or while the list is
 * full, is not added later. Release frees the list alone, and the items live on.
 */
#include "desktop/core/debug_state.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
std::vector<CDebugShowStateItem*>* g_debugStateItems = nullptr;
constexpr size_t kMaxDebugStateItems = 100;
}  // namespace

CDebugShowStateItem::CDebugShowStateItem(std::string name) : m_name(std::move(name)) {
    if (g_debugStateItems && g_debugStateItems->size() < kMaxDebugStateItems) {
        g_debugStateItems->push_back(this);
    }
}

CDebugShowStateItem::~CDebugShowStateItem() {
    if (g_debugStateItems) {
        // An item that was never listed is simply not found, and the erase then covers an empty
        // range.
        g_debugStateItems->erase(
            std::remove(g_debugStateItems->begin(), g_debugStateItems->end(), this),
            g_debugStateItems->end());
    }
}

namespace DebugShowState {
void Create() {
    if (!g_debugStateItems) {
        g_debugStateItems = new std::vector<CDebugShowStateItem*>();
    }
}

void Release() {
    delete g_debugStateItems;
    g_debugStateItems = nullptr;
}

bool Exists() {
    return g_debugStateItems != nullptr;
}

size_t Count() {
    return g_debugStateItems ? g_debugStateItems->size() : 0;
}

std::string StatusText() {
    std::string text = "CDebugShowState::OnShowStatus\n";
    if (g_debugStateItems) {
        for (const CDebugShowStateItem* item : *g_debugStateItems) {
            text += item->Name() + "\n";
            item->WriteState(text);
        }
    }
    return text;
}
}  // namespace DebugShowState

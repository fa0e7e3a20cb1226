// The debug state list: objects that can write their state for diagnosis list themselves under a
// name, and the state command writes every listed item's name and state.
#pragma once

#include <cstddef>
#include <string>

// Lists itself while the list exists and holds fewer than 100 items; leaves it when it goes.
class CDebugShowStateItem {
public:
    explicit CDebugShowStateItem(std::string name);
    virtual ~CDebugShowStateItem();
    CDebugShowStateItem(const CDebugShowStateItem&) = delete;
    CDebugShowStateItem& operator=(const CDebugShowStateItem&) = delete;
    virtual void WriteState(std::string& out) const = 0;
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

namespace DebugShowState {
// Makes the (empty) list; a second call does nothing.
void Create();
void Release();
bool Exists();
size_t Count();
// The text of the state command: a header line, then each item's name and state.
std::string StatusText();
}  // namespace DebugShowState

// The main window and the user as the instrument systems and their controllers see them,
// recorded for tests: popups inserted and deleted, commands and update handlers bound, commands
// and messages posted, questions asked (answered with `answer`), notes shown, files chosen, and
// switches for service mode, user rights, the busy-gate option and a maximized child window.
// Header only, for the tests of every library that binds instrument commands.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/instrument/inst_system.h"

namespace instrtest {

class CFakeInstrumentMenuHost : public IInstrumentHost {
public:
    struct SInserted {
        int position;
        int menuId;
        int32_t base;
    };
    std::vector<SInserted> inserted;
    std::vector<int> deleted;
    std::map<int32_t, std::function<void()>> commands;
    std::map<int32_t, std::function<void(SInstMenuState&)>> updates;
    std::vector<int32_t> posted;
    std::vector<unsigned> messages;
    std::vector<unsigned> asked;
    std::vector<CStr> notes;
    unsigned closeReason = 0;
    int redraws = 0;
    bool maximized = false;
    bool answer = false;  // No, as when no window can show the question
    bool busyGateOption = false;
    bool serviceMode = false;
    bool fullRights = true;
    // The file selector's choice; none: cancelled.
    std::function<std::string(int kind, const std::string& proposed)> choose;

    void InsertInstrumentMenu(int position, const CStr&, int menuId, int32_t base) override {
        inserted.push_back({position, menuId, base});
    }
    void DeleteInstrumentMenu(int position) override { deleted.push_back(position); }
    void RedrawMenuBar() override { ++redraws; }
    void BindCommand(int32_t command, std::function<void()> handler) override {
        commands[command] = std::move(handler);
    }
    void BindUpdate(int32_t command, std::function<void(SInstMenuState&)> update) override {
        updates[command] = std::move(update);
    }
    void UnbindCommand(int32_t command) override {
        commands.erase(command);
        updates.erase(command);
    }
    void PostCommand(int32_t command) override { posted.push_back(command); }
    void PostMainMessage(unsigned message) override { messages.push_back(message); }
    bool IsActiveChildMaximized() const override { return maximized; }
    void CloseMainWindow(unsigned reason) override { closeReason = reason; }
    bool AskYesNo(unsigned id) override {
        asked.push_back(id);
        return answer;
    }
    void PostNote(const CStr& text) override { notes.push_back(text); }
    std::string ChooseFile(int kind, unsigned, const std::string&, const std::string&,
                           const std::string& proposed) override {
        return choose ? choose(kind, proposed) : std::string();
    }
    bool IsOptionKeySet(int index) const override {
        return index == CInstrumentSystemBase::kBusyGateOption && busyGateOption;
    }
    bool IsServiceMode() const override { return serviceMode; }
    bool HasFullUserRights() const override { return fullRights; }

    // The state the command's update handler gives.
    SInstMenuState Update(int32_t command) {
        SInstMenuState state;
        updates.at(command)(state);
        return state;
    }
};

}  // namespace instrtest

// The main window's menus as the instrument systems and their controllers see them, recorded for
// tests: popups inserted and deleted, commands and update handlers bound, commands posted, notes
// shown, and a service-mode switch. Header only, for the tests of every library that binds
// instrument commands.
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
    std::vector<std::pair<int, int32_t>> inserted;  // position, command base
    std::vector<int> deleted;
    std::map<int32_t, std::function<void()>> commands;
    std::map<int32_t, std::function<void(SInstMenuState&)>> updates;
    std::vector<int32_t> posted;
    std::vector<CStr> notes;
    bool serviceMode = false;

    void InsertInstrumentMenu(int position, const CStr&, int, int32_t base) override {
        inserted.emplace_back(position, base);
    }
    void DeleteInstrumentMenu(int position) override { deleted.push_back(position); }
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
    void PostMainMessage(unsigned) override {}
    void CloseMainWindow(unsigned) override {}
    // Questions are answered No, as when no window can show them.
    bool AskYesNo(unsigned) override { return false; }
    void PostNote(const CStr& text) override { notes.push_back(text); }
    std::string ChooseFile(int, unsigned, const std::string&, const std::string&,
                           const std::string&) override {
        return {};
    }
    bool IsServiceMode() const override { return serviceMode; }
};

}  // namespace instrtest

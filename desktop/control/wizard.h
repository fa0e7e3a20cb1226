// The table-driven state machine behind every function run on an instrument: a state, a state
// that holds a current sub-state, and the top wizard with its transition table, its four buttons
// and the factory of its states. Keys (by convention the number of the button pressed) move the
// wizard through the table; a row with target 0 ends it.
//
// The engine keeps the bar's model (which buttons are shown and enabled, their texts and the
// default one); a frame draws it and forwards clicks by control id (500 to 503).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CWizzardStateMgr;
class CWizzardHandler;

// What a frame shows while a state is current.
class CWizzardContent {
public:
    virtual ~CWizzardContent() = default;
    virtual bool CanActivate() const { return true; }
};

class CWizzardState {
public:
    static constexpr int32_t kActive = 3;

    explicit CWizzardState(CWizzardStateMgr* parent = nullptr) : m_pParent(parent) {}
    virtual ~CWizzardState() = default;
    CWizzardState(const CWizzardState&) = delete;
    CWizzardState& operator=(const CWizzardState&) = delete;

    virtual bool IsButtonUsable(int n) const;
    virtual void OnButton(int n);
    virtual void OnButton1() {}
    virtual void OnButton0() {}
    virtual void OnButton2() {}
    virtual void OnButton3() {}
    virtual void Enter() { m_iStatus = kActive; }
    virtual void Leave() { m_iStatus = 0; }
    virtual void SetButtonEnabled(int n, bool flag);
    virtual void SetButtonText(int n, const CStr& text);
    virtual bool UpdateButtons();
    virtual CWizzardContent* CreateView() { return nullptr; }
    virtual CWizzardContent* GetStatusView() const;
    virtual void OnViewErrorState(bool hasError, int32_t ignored) {
        (void)hasError;
        (void)ignored;
    }
    virtual uint32_t GetStateSize() const { return 0; }
    virtual void ReadState(CInStream& in) { (void)in; }
    virtual void WriteState(COutStream& out) const { (void)out; }
    virtual bool Resume() {
        m_iStatus = kActive;
        return true;
    }
    virtual void SaveState();

    CWizzardStateMgr* GetParent() const { return m_pParent; }
    int32_t GetStatus() const { return m_iStatus; }

protected:
    int32_t m_iStatus = 0;
    CWizzardStateMgr* m_pParent;
};

class CWizzardStateMgr : public CWizzardState {
public:
    using CWizzardState::CWizzardState;
    ~CWizzardStateMgr() override;

    void OnButton(int n) override;
    void Enter() override;
    void Leave() override;
    CWizzardContent* CreateView() override;
    uint32_t GetStateSize() const override { return 2; }
    void ReadState(CInStream& in) override;
    void WriteState(COutStream& out) const override;
    bool Resume() override;
    virtual void OnKey(int32_t key) { (void)key; }

    int16_t GetStateId() const { return m_iStateId; }
    CWizzardState* GetState() const { return m_pState.get(); }

    // The header view of a derived wizard's frame (the engine does not use it).
    void* m_pOwnerView = nullptr;

protected:
    // Leaves and deletes the current state; id -1.
    void DropState();

    int16_t m_iStateId = -1;
    std::unique_ptr<CWizzardState> m_pState;
};

class CWizzardHandler;

// The model of the bar of four push buttons: control ids 500 to 503. The frame mirrors it.
class CWizzardButtonView {
public:
    static constexpr int kFirstId = 500;
    explicit CWizzardButtonView(CWizzardHandler* handler) : m_pHandler(handler) {}
    ~CWizzardButtonView();
    CWizzardButtonView(const CWizzardButtonView&) = delete;
    CWizzardButtonView& operator=(const CWizzardButtonView&) = delete;

    struct SButton {
        bool shown = true;
        bool enabled = true;
        CStr text;
    };
    // A click on a control; ids outside 500 to 503 are ignored.
    void OnClick(int controlId);
    const SButton& Button(int n) const { return m_aButtons.at(static_cast<size_t>(n)); }
    // The button that Enter presses, -1 for none.
    int GetDefault() const { return m_iDefault; }
    CWizzardHandler* GetHandler() const { return m_pHandler; }

    // The frame that draws the bar hears of every change of a button, of the default and of the
    // state (after each change of state the handler refreshes its buttons).
    std::function<void()> m_Changed;
    // The handler let the bar go: its wizard ended and the frame is to close.
    std::function<void()> m_Released;

private:
    friend class CWizzardHandler;
    CWizzardHandler* m_pHandler;
    std::array<SButton, 4> m_aButtons;
    int m_iDefault = -1;
};

class CWizzardHandler : public CWizzardStateMgr {
public:
    struct STransition {
        uint16_t state, key, target;
        bool operator==(const STransition&) const = default;
    };
    // Resource texts of the four buttons.
    static constexpr unsigned kButtonText0 = 2025;

    CWizzardHandler();
    ~CWizzardHandler() override;

    void AddTransition(uint16_t state, uint16_t key, uint16_t target) {
        m_Table.push_back({state, key, target});
    }
    const std::vector<STransition>& GetTable() const { return m_Table; }
    bool SetState(std::unique_ptr<CWizzardState> state, int16_t id, bool enter);
    void OnKey(int32_t key) override;

    bool IsButtonUsable(int n) const override;
    void Leave() override;
    void SetButtonEnabled(int n, bool flag) override;
    void SetButtonText(int n, const CStr& text) override;
    bool UpdateButtons() override;
    void SaveState() override {}
    virtual void SetButtonVisible(int n, bool flag);
    // Builds the bar's model; the frame owns the returned bar (the handler keeps a pointer).
    virtual std::unique_ptr<CWizzardButtonView> CreateButtonView();
    virtual std::unique_ptr<CWizzardState> CreateState(int16_t id) {
        (void)id;
        return nullptr;
    }
    CWizzardButtonView* GetButtonView() const { return m_pBar; }
    bool IsButtonVisible(int n) const { return n >= 0 && n < 4 && m_auVisible[n] != 0; }
    bool IsButtonEnabled(int n) const { return n >= 0 && n < 4 && m_auEnabled[n] != 0; }
    const CStr& GetButtonText(int n) const { return m_aTexts.at(static_cast<size_t>(n)); }
    // The wizard ended and asked its frame to close (the bar was let go).
    bool CloseRequested() const { return m_fCloseRequested; }
    void ClearCloseRequest() { m_fCloseRequested = false; }

    // The content the wizard view shows now (refreshed by UpdateButtons).
    CWizzardContent* GetContent() const { return m_pContent; }

protected:
    friend class CWizzardButtonView;
    void ApplyButton(int n);

    std::vector<STransition> m_Table;
    std::array<uint16_t, 4> m_auVisible{1, 1, 1, 1};
    std::array<uint16_t, 4> m_auEnabled{1, 1, 1, 1};
    std::array<CStr, 4> m_aTexts;
    CWizzardButtonView* m_pBar = nullptr;
    CWizzardContent* m_pContent = nullptr;
    bool m_fCloseRequested = false;

private:
    // A state that sends a key while it is being entered (it found it cannot run) is still on
    // the stack: the key is taken once its entering has returned, never by deleting it midway.
    int m_iEntering = 0;
    int32_t m_iDeferredKey = -1;
};

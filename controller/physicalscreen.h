// The front-panel display (4 rows of 20 columns behind "/dev/lcd"): shows one module's screen at
// a time, copies its changed lines, marks the keypad mode and shows a notice while the desktop
// program is connected.
#pragma once

#include <string>
#include <vector>

#include "controller/analysis_info.h"
#include "platform/board/unique_fd.h"

class CPhysicalScreen {
public:
    enum EModeDisplay { eModeNone = 0, eModeFunction = 1, eModeSelect = 2 };

    // Opens the display path of the root (or `displayPath` when given, for tests).
    explicit CPhysicalScreen(unsigned count, const char* displayPath = nullptr);
    ~CPhysicalScreen();
    CPhysicalScreen(const CPhysicalScreen&) = delete;
    CPhysicalScreen& operator=(const CPhysicalScreen&) = delete;

    void AddClient(unsigned index, const std::string& text, STaskUIScreenData* record);
    void RemoveClient(unsigned index);
    void UpdateClient(unsigned index, const std::string& text);
    void ShowClient(int index);
    void CheckUpdateScreen();
    void SetModeMark(EModeDisplay mode);
    void SetRemoteMode(bool on);
    bool IsRemoteMode() const { return m_fRemote; }
    bool IsDisplayIndexValid(unsigned index) const;
    bool IsDisplayValid() const;
    int GetCurrentIndex() const { return static_cast<int>(m_uCurrent); }
    bool IsEnabled() const { return m_fEnabled; }
    void Disable() { m_fEnabled = false; }

    void ClearDisplay();
    void ShowCursorOn();
    void HideCursorOff();
    void PlaceCursor(int row, int column);
    void RestoreCursor();
    void Write(const char* bytes, unsigned length);
    void SendString(unsigned length, const char* bytes) { Write(bytes, length); }
    void SendString(const char* text);
    void SendString(const std::string& text) {
        Write(text.data(), static_cast<unsigned>(text.size()));
    }

private:
    unsigned m_uCount;
    std::vector<STaskUIScreenData*> m_clients;
    std::vector<std::string> m_names;
    STaskUIScreenData m_sCache{};
    bool m_fRemote = false;
    unsigned m_uCurrent = 0;
    qvx::board::CUniqueFd m_cFD;
    bool m_fEnabled = false;
};

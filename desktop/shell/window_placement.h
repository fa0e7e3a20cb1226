// A window's position, size, show state and visibility kept as eleven integers in one value of
// the settings file, restored when the window is attached and written back when it is detached.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "desktop/core/profile.h"
#include "desktop/core/str.h"

// The stored record in the order of the value: visibility, flags, show command, minimised x and
// y, maximised x and y, normal left, top, right, bottom.
struct SWindowPlacement {
    enum EShow : int32_t { kHide = 0, kNormal = 1, kMinimized = 2, kMaximized = 3 };
    int32_t visibility = 0;
    int32_t flags = 0;
    int32_t showCmd = kNormal;
    int32_t minX = -1, minY = -1, maxX = -1, maxY = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// "%i %i ..." with eleven integers.
CStr FormatPlacement(const SWindowPlacement& p);
// Reads as many of the eleven integers as the text holds, in order; fields not read stay as they
// were. Answers the number read.
int ParsePlacement(const CStr& text, SWindowPlacement& p);

class CWindowPlacement {
public:
    CWindowPlacement() = default;
    CWindowPlacement(const CStr& profileFile, const CStr& section, const CStr& key,
                     int32_t defaultVisibility);
    ~CWindowPlacement();
    CWindowPlacement(const CWindowPlacement&) = delete;
    CWindowPlacement& operator=(const CWindowPlacement&) = delete;

    void Init(const CStr& profileFile, const CStr& section, const CStr& key,
              int32_t defaultVisibility);
    void Load();
    void Attach(QWidget* window, bool show);
    void Detach(bool keepVisible);
    void Save();

    bool IsLoaded() const { return m_loaded != 0; }
    const SWindowPlacement& Placement() const { return m_placement; }

private:
    uint16_t m_loaded = 0;
    SWindowPlacement m_placement;
    QPointer<QWidget> m_window;
    CStr m_file;
    CStr m_section;
    CStr m_key;
};

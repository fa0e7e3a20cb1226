/*
 * Keeps a window's position and state between runs as one line of eleven numbers in a profile
 * file. Init reads the line, Attach applies it to the window and writes the result back, and
 * Detach or the destructor writes the final state. m_loaded tells whether m_placement holds stored
 * values; without them Attach leaves the window's geometry alone.
 */
#include "desktop/shell/window_placement.h"

#include <QApplication>
#include <cstdio>
#include <string>

CStr FormatPlacement(const SWindowPlacement& p) {
    // Eleven numbers of up to 11 characters and ten blanks come to 131, well within the buffer.
    char text[256];
    std::snprintf(text, sizeof text, "%i %i %i %i %i %i %i %i %i %i %i", p.visibility, p.flags,
                  p.showCmd, p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom);
    return CStr::FromUtf8(text);
}

int ParsePlacement(const CStr& text, SWindowPlacement& p) {
    // The order must match FormatPlacement, since only its place in the line tells which field a
    // number belongs to.
    int32_t* fields[] = {&p.visibility, &p.flags, &p.showCmd, &p.minX,  &p.minY,  &p.maxX,
                         &p.maxY,       &p.left,  &p.top,     &p.right, &p.bottom};
    const std::string s = text.ToUtf8();
    const char* c = s.c_str();
    int read = 0;
    for (int32_t* f : fields) {
        char* end = nullptr;
        const long v = std::strtol(c, &end, 10);
        // No number was found: this field and those after it keep the values they had. "1 0 3"
        // sets three fields and returns 3.
        if (end == c) {
            break;
        }
        *f = static_cast<int32_t>(v);
        c = end;
        ++read;
    }
    return read;
}

CWindowPlacement::CWindowPlacement(const CStr& profileFile, const CStr& section, const CStr& key,
                                   int32_t defaultVisibility) {
    Init(profileFile, section, key, defaultVisibility);
}

CWindowPlacement::~CWindowPlacement() {
    if (m_window) {
        Save();
    }
}

void CWindowPlacement::Init(const CStr& profileFile, const CStr& section, const CStr& key,
                            int32_t defaultVisibility) {
    m_loaded = 0;
    m_placement.visibility = defaultVisibility;
    // A window still attached is let go without being saved; call Detach first to keep its
    // placement.
    m_window = nullptr;
    m_file = profileFile;
    m_section = section;
    m_key = key;
    Load();
}

void CWindowPlacement::Load() {
    CStr value;
    CProfileFile(m_file).ReadString(m_section, m_key, value, 512, CStr());
    if (value.ToUtf8().empty()) {
        m_loaded = 0;
        return;
    }
    m_loaded = 1;
    ParsePlacement(value, m_placement);
}

void CWindowPlacement::Attach(QWidget* window, bool show) {
    m_placement.visibility = 1;
    m_window = window;
    if (window == nullptr) {
        return;
    }
    if (m_loaded != 0) {
        const SWindowPlacement& p = m_placement;
        // An empty or reversed rectangle is passed over. A usable one is set before the window is
        // shown maximized, so that it is the size the window returns to.
        if (p.right > p.left && p.bottom > p.top) {
            window->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
        }
        if (show) {
            switch (p.showCmd) {
                case SWindowPlacement::kMaximized:
                    window->showMaximized();
                    break;
                case SWindowPlacement::kMinimized:
                    window->showMinimized();
                    break;
                case SWindowPlacement::kHide:
                    window->hide();
                    break;
                default:
                    window->showNormal();
                    break;
            }
        }
    } else if (show) {
        window->show();
    }
    if (QWidget* main = QApplication::activeWindow()) {
        main->update();
    }
    Save();
}

void CWindowPlacement::Detach(bool keepVisible) {
    if (!keepVisible) {
        // Set before Save, so that the 0 reaches the file.
        m_placement.visibility = 0;
    }
    if (m_window) {
        Save();
        m_window = nullptr;
    }
}

void CWindowPlacement::Save() {
    if (!m_window) {
        return;
    }
    QWidget* w = m_window;
    SWindowPlacement& p = m_placement;
    // For a maximized window this is the rectangle it returns to. It is invalid for a child
    // widget, whose plain geometry is used instead.
    const QRect normal = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
    p.flags = 0;
    p.showCmd = w->isMaximized()   ? SWindowPlacement::kMaximized
                : w->isMinimized() ? SWindowPlacement::kMinimized
                                   : SWindowPlacement::kNormal;
    p.left = normal.left();
    p.top = normal.top();
    // One past the last pixel, unlike QRect::right(): left 100 and width 800 store 900, from which
    // Attach gets 800 again. Storing 899 would shrink the window by a pixel each time.
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    CProfileFile(m_file).WriteString(m_section, m_key, FormatPlacement(p));
    // The saved values now count as loaded, so a later Attach applies them without reading the
    // file.
    m_loaded = 1;
}

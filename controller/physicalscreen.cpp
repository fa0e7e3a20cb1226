/*
 * Draws one module's screen on the front-panel display by sending escape sequences and text, and
 * keeps a copy of what it drew so that later passes send just the differences. ShowClient draws a
 * full screen and fills the copy, CheckUpdateScreen compares the module's live record with it, and
 * the cursor methods put the cursor back from it. m_uCurrent may also name a slot without a
 * client, or m_uCount; then the start-up screen or the remote notice is up and CheckUpdateScreen
 * does nothing. Output passes through Write, which drops it while the display is disabled or not
 * open.
 */
#include "controller/physicalscreen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "controller/named_values.h"
#include "platform/board/paths.h"

namespace {
constexpr char ESC = 27;
}

CPhysicalScreen::CPhysicalScreen(unsigned count, const char* displayPath)
    : m_uCount(count), m_clients(count, nullptr), m_names(count) {
    // The existence of the marker file decides whether anything is drawn. It has to be tested
    // before the first Write below.
    m_fEnabled = access(qvx::board::BoardPath(qvx::board::kPathKeypadMarker).c_str(), F_OK) == 0;
    std::string path = displayPath ? displayPath : qvx::board::BoardPath(qvx::board::kPathDisplay);
    // Non-blocking: a display that nobody draws must never stop the front-panel process. A FIFO
    // (the simulated display) is opened for reading too, so the open neither fails nor waits
    // while the simulator is not yet there.
    struct stat st {};
    bool fifo = stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    m_cFD.reset(open(path.c_str(), (fifo ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (m_fEnabled) {
        const char init[2] = {ESC, 'W'};
        Write(init, 2);
    }
    // Must differ from count, or ShowClient would return at once. Since count is past the last
    // slot, that call draws the start-up screen.
    m_uCurrent = 0;
    ShowClient(static_cast<int>(count));
}

CPhysicalScreen::~CPhysicalScreen() = default;

// Gives up without an error when the display takes no more bytes, so the rest of the text is lost
// rather than waited for.
void CPhysicalScreen::Write(const char* bytes, unsigned length) {
    if (!m_fEnabled || !m_cFD.valid()) return;
    while (length > 0) {
        ssize_t n = write(m_cFD.get(), bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<unsigned>(n);
    }
}

void CPhysicalScreen::SendString(const char* text) {
    if (text) Write(text, static_cast<unsigned>(std::strlen(text)));
}

void CPhysicalScreen::ClearDisplay() {
    const char b[2] = {ESC, 'l'};
    Write(b, 2);
}
void CPhysicalScreen::ShowCursorOn() {
    const char b[2] = {ESC, 'C'};
    Write(b, 2);
}
void CPhysicalScreen::HideCursorOff() {
    const char b[2] = {ESC, 'c'};
    Write(b, 2);
}
// Row and column count from 0 here and from 1 on the display: row 0, column 19 goes out as 1 and
// 20.
void CPhysicalScreen::PlaceCursor(int row, int column) {
    const char b[4] = {ESC, 'm', static_cast<char>(row + 1), static_cast<char>(column + 1)};
    Write(b, 4);
}

void CPhysicalScreen::RestoreCursor() {
    if (!m_sCache.bCursorVisible) return;
    PlaceCursor(static_cast<int>((m_sCache.ulCursorPosition >> 8) & 0xFF) + 1,
                static_cast<int>(m_sCache.ulCursorPosition & 0xFF));
    ShowCursorOn();
}

bool CPhysicalScreen::IsDisplayIndexValid(unsigned index) const {
    return index < m_uCount && m_clients[index] != nullptr;
}

bool CPhysicalScreen::IsDisplayValid() const {
    return IsDisplayIndexValid(m_uCurrent);
}

// Does nothing if the index is already current, so a forced redraw has to change m_uCurrent first.
void CPhysicalScreen::ShowClient(int index) {
    if (index < 0 || static_cast<unsigned>(index) == m_uCurrent) return;
    unsigned i = static_cast<unsigned>(index);
    if (m_fRemote) {
        m_uCurrent = m_uCount;
        ClearDisplay();
        PlaceCursor(1, 0);
        SendString(NNamedValues::String(5611, NNamedValues::kEnglish));
        HideCursorOff();
    } else if (IsDisplayIndexValid(i)) {
        m_uCurrent = i;
        // Drawing from the copy makes sure CheckUpdateScreen later compares with the bytes that
        // were really sent.
        std::memcpy(&m_sCache, m_clients[i], sizeof m_sCache);
        ClearDisplay();
        PlaceCursor(0, 0);
        SendString(m_names[i]);
        for (int row = 0; row < 3; ++row) {
            PlaceCursor(row + 1, 0);
            Write(m_sCache.aacLines[row], 20);
        }
        if (m_sCache.bCursorVisible) {
            RestoreCursor();
        } else {
            HideCursorOff();
        }
    } else {
        m_uCurrent = i;
        ClearDisplay();
        PlaceCursor(0, 0);
        SendString(NNamedValues::ModelNumber(NNamedValues::kCurrentLanguage) + " " +
                   NNamedValues::SoftwareVersion(NNamedValues::kCurrentLanguage));
        PlaceCursor(2, 0);
        SendString(NNamedValues::String(3426, NNamedValues::kEnglish));
        HideCursorOff();
    }
}

void CPhysicalScreen::AddClient(unsigned index, const std::string& text,
                                STaskUIScreenData* record) {
    if (index >= m_uCount) return;
    m_names[index] = text;
    m_clients[index] = record;
    // A record added during a remote session gets the flag that SetRemoteMode gave the others.
    if (record) record->bRemote = m_fRemote ? 1 : 0;
    if (!IsDisplayValid()) {
        // The start-up screen may be the current index already: force the redraw.
        if (m_uCurrent == index) m_uCurrent = m_uCount + 1;
        ShowClient(static_cast<int>(index));
    }
}

// An unchanged name costs no output. The name of a module not on show is stored and drawn when
// ShowClient selects it.
void CPhysicalScreen::UpdateClient(unsigned index, const std::string& text) {
    if (!IsDisplayIndexValid(index) || m_names[index] == text) return;
    m_names[index] = text;
    if (index == m_uCurrent) {
        PlaceCursor(0, 0);
        SendString(text);
        RestoreCursor();
    }
}

// Forgets the record without freeing it. The old picture stays up until another screen is shown.
void CPhysicalScreen::RemoveClient(unsigned index) {
    if (index >= m_uCount) return;
    m_clients[index] = nullptr;
}

void CPhysicalScreen::CheckUpdateScreen() {
    if (!IsDisplayValid()) return;
    STaskUIScreenData snap;
    // One snapshot serves the whole pass, so lines and cursor are compared and drawn from the same
    // data.
    std::memcpy(&snap, m_clients[m_uCurrent], sizeof snap);
    for (int row = 0; row < 3; ++row) {
        if (std::memcmp(snap.aacLines[row], m_sCache.aacLines[row], 20) == 0) continue;
        HideCursorOff();
        PlaceCursor(row + 1, 0);
        Write(snap.aacLines[row], 20);
        // Still the old cursor position; a move or a change of visibility is dealt with after the
        // lines.
        RestoreCursor();
    }
    auto place = [&]() {
        PlaceCursor(static_cast<int>((snap.ulCursorPosition >> 8) & 0xFF) + 1,
                    static_cast<int>(snap.ulCursorPosition & 0xFF));
    };
    if (snap.bCursorVisible && !m_sCache.bCursorVisible) {
        place();
        ShowCursorOn();
    } else if (snap.bCursorVisible && m_sCache.bCursorVisible &&
               snap.ulCursorPosition != m_sCache.ulCursorPosition) {
        place();
    } else if (!snap.bCursorVisible && m_sCache.bCursorVisible) {
        HideCursorOff();
    }
    // Has to come last, because the comparisons above need the previous state.
    m_sCache = snap;
}

// The mark takes the last cell of the top row. Clearing it puts back the name's 20th character, or
// a blank for a shorter name.
void CPhysicalScreen::SetModeMark(EModeDisplay mode) {
    if (!IsDisplayValid()) return;
    HideCursorOff();
    PlaceCursor(0, 19);
    if (mode == eModeFunction) {
        SendString("+");
    } else if (mode == eModeSelect) {
        SendString("*");
    } else if (mode == eModeNone) {
        const std::string& name = m_names[m_uCurrent];
        char c = name.size() >= 20 ? name[19] : ' ';
        Write(&c, 1);
    }
    RestoreCursor();
}

// The flag reaches the registered records even when the mode does not change. m_fRemote is
// switched before ShowClient, which chooses between notice and module screen by it; leaving the
// mode goes to slot 0, whichever was shown before.
void CPhysicalScreen::SetRemoteMode(bool on) {
    for (auto* c : m_clients) {
        if (c) c->bRemote = on ? 1 : 0;
    }
    if (on && !m_fRemote) {
        m_fRemote = true;
        ShowClient(static_cast<int>(m_uCount));
    } else if (!on && m_fRemote) {
        m_fRemote = false;
        ShowClient(0);
    }
}

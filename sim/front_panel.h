// The front panel's 4x20 character display, driven by the display protocol the controller
// writes (ESC "W" initialise, ESC "l" clear, ESC "C"/"c" cursor on/off, ESC "m" row+1 col+1
// place, other bytes ISO 8859-1 text at the cursor), and the keypad's characters that typed keys
// become.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qvx::sim {

class CDisplayModel {
public:
    static constexpr int kRows = 4;
    static constexpr int kColumns = 20;

    CDisplayModel() { Clear(); }
    // Feeds display bytes; a command split across calls is completed by the next call.
    // Returns true when the screen or cursor changed.
    bool Feed(std::string_view bytes);

    // A cell whose pixels never light (a display fault): it shows blank whatever is written to
    // it. A row or column out of range means none.
    void SetDeadCell(int row, int column) {
        m_deadRow = row;
        m_deadColumn = column;
    }

    // A row as UTF-8 text of 20 characters, and one cell of it, as the operator sees them.
    std::string Row(int row) const;
    std::string Cell(int row, int column) const;
    char RawAt(int row, int column) const { return m_cells[row][column]; }
    int CursorRow() const { return m_row; }
    int CursorColumn() const { return m_column; }
    bool CursorVisible() const { return m_cursor; }
    int InitialiseCount() const { return m_initialised; }

private:
    void Clear();
    std::array<std::array<char, kColumns>, kRows> m_cells{};
    int m_row = 0;
    int m_column = 0;
    bool m_cursor = false;
    int m_initialised = 0;
    int m_deadRow = -1;
    int m_deadColumn = -1;
    std::string m_pending;  // an incomplete escape sequence
};

// Writes the display's four rows (UTF-8, one per line) to a file, replacing it at once so that a
// reader never sees half a screen. Returns false when it cannot be written.
bool WriteScreenFile(const std::string& path, const CDisplayModel& display);

// Turns a key typed at the panel simulator's terminal into the keypad's characters: digits, "."
// and the keypad letters pass (letters upper-cased); Enter is "E"; Escape is "A" "X" (the
// function shift, then X); Backspace is "C". Other bytes give nothing.
std::string KeypadCharsForTypedKey(char typed);

}  // namespace qvx::sim

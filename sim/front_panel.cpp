/*
 * Keeps the character grid that a display would show for the bytes sent to it, gives it out as
 * UTF-8 text or a screen file, and maps typed keys to keypad characters. Feed changes the grid and
 * the write position; Row and WriteScreenFile read the grid through Cell and leave it unchanged.
 */
#include "sim/front_panel.h"

#include <cstdio>

namespace qvx::sim {

void CDisplayModel::Clear() {
    for (auto& row : m_cells) row.fill(' ');
    m_row = 0;
    m_column = 0;
}

bool CDisplayModel::Feed(std::string_view bytes) {
    bool changed = false;
    std::string data = m_pending + std::string(bytes);
    m_pending.clear();
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (c != 27) {
            if (m_row >= 0 && m_row < kRows && m_column >= 0 && m_column < kColumns) {
                m_cells[m_row][m_column] = c;
                changed = true;
            }
            // The column moves on even outside the grid, where characters are dropped and not
            // wrapped to the next row.
            ++m_column;
            continue;
        }
        // The sequence is cut off at the end of the data, so it is kept from its escape byte on
        // and put before the next call's bytes.
        if (i + 1 >= data.size()) {
            m_pending = data.substr(i);
            break;
        }
        char command = data[i + 1];
        if (command == 'm') {
            if (i + 3 >= data.size()) {
                m_pending = data.substr(i);
                break;
            }
            // Positions arrive 1-based, one raw byte each; the unsigned cast keeps bytes above 127
            // from turning negative.
            m_row = static_cast<unsigned char>(data[i + 2]) - 1;
            m_column = static_cast<unsigned char>(data[i + 3]) - 1;
            i += 3;
            changed = true;
            continue;
        }
        ++i;
        switch (command) {
            case 'W':
                ++m_initialised;
                Clear();
                m_cursor = false;
                changed = true;
                break;
            case 'l':
                Clear();
                changed = true;
                break;
            case 'C':
                changed |= !m_cursor;
                m_cursor = true;
                break;
            case 'c':
                changed |= m_cursor;
                m_cursor = false;
                break;
            default:
                break;  // unknown commands are ignored, as the display does
        }
    }
    return changed;
}

std::string CDisplayModel::Cell(int row, int column) const {
    // The dead cell shows blank whatever it holds, while the grid keeps the character.
    if (row == m_deadRow && column == m_deadColumn) return " ";
    // Where char is signed, bytes from 0x80 on would otherwise be negative and pass for control
    // codes. Byte 0xB0 comes out as 0xC2 0xB0.
    auto u = static_cast<unsigned char>(m_cells[row][column]);
    if (u < 0x20) return " ";
    if (u < 0x80) return std::string(1, static_cast<char>(u));
    // ISO 8859-1 to UTF-8
    return {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
}

std::string CDisplayModel::Row(int row) const {
    std::string out;
    for (int column = 0; column < kColumns; ++column) out += Cell(row, column);
    return out;
}

bool WriteScreenFile(const std::string& path, const CDisplayModel& display) {
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (f == nullptr) return false;
    for (int r = 0; r < CDisplayModel::kRows; ++r) std::fprintf(f, "%s\n", display.Row(r).c_str());
    // fclose reports writes that fail on flushing. The rename follows only on success, so a reader
    // of the path does not meet a half-written screen.
    bool ok = std::fclose(f) == 0;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

// Enter counts as E, Backspace and Delete as C, and Escape gives two characters, A and X. An empty
// result means the key has no counterpart.
std::string KeypadCharsForTypedKey(char typed) {
    if ((typed >= '0' && typed <= '9') || typed == '.') return std::string(1, typed);
    switch (typed) {
        case 'a':
        case 'A':
            return "A";
        case 'c':
        case 'C':
            return "C";
        case 'e':
        case 'E':
            return "E";
        case 's':
        case 'S':
            return "S";
        case 'x':
        case 'X':
            return "X";
        case '\r':
        case '\n':
            return "E";
        case 27:
            return "AX";
        case 127:
        case 8:
            return "C";
        default:
            return "";
    }
}

}  // namespace qvx::sim

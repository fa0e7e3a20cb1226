/*
 * Turns a table into text in two forms: aligned columns in UTF-16 and tab-separated rows in
 * Latin-1. The aligned form takes two passes, since a cell can be padded only when the width of
 * its column is known: the first measures cells and wraps long titles, the second writes the
 * titles, a dashed rule and the rows. Both passes call the pump at intervals so that a long export
 * can let events through. The tabbed form writes the cells directly, without titles, and includes
 * hidden columns.
 */
#include "desktop/viewer/report_table_text.h"

#include <QApplication>
#include <QCursor>
#include <algorithm>
#include <map>

#include "desktop/report/report_table.h"

namespace {

// Shows the wait cursor for the length of an export (when there is an application to show it).
class CTableExportWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. m_shown
    // remembers whether this object pushed one, and copying is deleted because a copy would
    // restore a second time.
    CTableExportWaitCursor() : m_shown(qApp != nullptr) {
        if (m_shown) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CTableExportWaitCursor() {
        if (m_shown) QApplication::restoreOverrideCursor();
    }
    CTableExportWaitCursor(const CTableExportWaitCursor&) = delete;
    CTableExportWaitCursor& operator=(const CTableExportWaitCursor&) = delete;

private:
    bool m_shown;
};

struct STextColumn {
    // Borrowed from the table, whose columns must therefore stay in place while the pump runs.
    const STableColumnInfo* info = nullptr;
    std::vector<std::u16string> lines;
    int width = 0;
    int align = 0;  // 0 left, 1 centre, 2 right
};

// The centre flag is tested first, so it wins when both flags are set.
int AlignmentCode(uint8_t flags) {
    if (flags & STableColumnInfo::kAlignCenter) return 1;
    if (flags & STableColumnInfo::kAlignRight) return 2;
    return 0;
}

int TextLength16(const std::u16string& s) {
    // The length is signed so that padding can be computed by subtraction without wrapping around.
    return static_cast<int>(s.size());
}

// Wraps a title longer than its cells into lines close to a shared target width.
void WrapTitle(STextColumn& column) {
    const std::vector<CStr> words = SplitTitleWords(CStr(column.lines.front()));
    if (words.empty()) return;
    const int before = column.width;
    // No line can be narrower than its longest word, as words are never split.
    for (const CStr& w : words) column.width = std::max(column.width, w.GetLength());
    if (words.size() > 1) {
        column.lines.clear();
        size_t next = 0;
        while (next < words.size()) {
            int remaining = 0;
            for (size_t i = next; i < words.size(); ++i) remaining += words[i].GetLength();
            const int n = static_cast<int>(words.size() - next);
            // Words are never empty, so remaining is at least n and the inner division cannot give
            // 0. With cells 10 wide and "Heat flow rate data", the first target is 10 + 16 / (16 /
            // 4) = 14: "Heat flow" has 9 characters and adding "rate" would reach 14, which is not
            // below the target. The next target is 10 + 8 / (8 / 2) = 12, which takes "rate data".
            const int target = std::max(before + remaining / (remaining / n), column.width);
            std::u16string line = words[next++].Text();
            while (next < words.size() && TextLength16(line) + 1 + words[next].GetLength() < target)
                line += u' ' + words[next++].Text();
            int left = 0;
            for (size_t i = next; i < words.size(); ++i) left += words[i].GetLength();
            // A last word one character longer than the line would stand alone: it joins.
            if (next < words.size() && left == TextLength16(line) + 1)
                line += u' ' + words[next++].Text();
            column.lines.push_back(line);
        }
    }
    // This also covers a title of one word, which keeps its original line together with any
    // separators around the word.
    for (const auto& line : column.lines) column.width = std::max(column.width, TextLength16(line));
}

}  // namespace

void PumpMessages() {
    // Handles the waiting events and returns, so their handlers run in the middle of the caller's
    // loop.
    QCoreApplication::processEvents();
}

std::vector<CStr> SplitTitleWords(const CStr& title) {
    std::vector<CStr> words;
    std::u16string word;
    const std::u16string& text = title.Text();
    const auto digit = [&text](size_t i) {
        return i < text.size() && u'0' <= text[i] && text[i] <= u'9';
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A decimal point is part of its number ("Log(p°/p)^2.669"): cut there, the number
        // would lose its point and its decimals would stand on a line of their own.
        const bool decimalPoint = c == u'.' && i > 0 && digit(i - 1) && digit(i + 1);
        // Separators are dropped and runs of them give no empty words: "Temp., K" becomes "Temp"
        // and "K". The point in "No.5" separates, because no digit stands before it.
        if (!decimalPoint &&
            (c == u' ' || c == u'.' || c == u',' || c == u'\n' || c == u'\r' || c == u'\b')) {
            if (!word.empty()) words.emplace_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.emplace_back(word);
    return words;
}

void WriteTableText(const CReportTableData& table, std::u16string& out,
                    const std::function<void()>& pump) {
    CTableExportWaitCursor wait;
    std::map<int, std::u16string> blanks;
    std::vector<STextColumn> columns;
    for (const auto& node : table.GetEntries().Nodes()) {
        const STableColumnInfo* info = node->Get();
        if (!info->IsVisible()) continue;
        STextColumn c;
        c.info = info;
        c.lines.push_back(info->m_title.Text());
        c.align = AlignmentCode(info->m_flags);
        columns.push_back(std::move(c));
    }
    // The longest visible column sets the number of rows; shorter ones are filled with blanks
    // later.
    size_t rows = 0;
    for (STextColumn& c : columns) {
        const size_t n = c.info->GetRowCount();
        rows = std::max(rows, n);
        for (size_t r = 0; r < n; ++r) {
            if (r % kRowsBetweenPumps == 0 && pump) pump();
            c.width = std::max(c.width, c.info->GetCellText(r).GetLength());
        }
        // The title is compared with the widest cell before the margin is added, so only a title
        // that would widen the column is wrapped.
        if (TextLength16(c.lines.front()) > c.width) WrapTitle(c);
    }
    // Two blanks on each side of the widest text; the cell alignment and the dashed rule below
    // count on these 4.
    for (STextColumn& c : columns) c.width += 4;

    const uint8_t flags = table.GetTableFlags();
    if (flags & CReportTableData::kShowTitle) {
        int total = 0;
        for (const STextColumn& c : columns) total += c.width;
        const int length = table.GetTitle().GetLength();
        // Centres the title over all columns: 10 characters over 40 get a lead of 15. A title as
        // wide as the table or wider still gets 1.
        const int lead = std::max(length < total ? (total - length) / 2 : 0, 1);
        WritePaddedCell(blanks, out, table.GetTitle(), lead, 0);
        out += u"\r\n";
    }
    out += u"\r\n";

    if (flags & CReportTableData::kShowColumnTitles) {
        size_t most = 0;
        for (const STextColumn& c : columns) most = std::max(most, c.lines.size());
        for (size_t r = 0; r < most; ++r) {
            for (const STextColumn& c : columns) {
                // Titles with fewer lines are pushed down so that all of them end just above the
                // rule.
                const size_t skip = most - c.lines.size();
                if (r < skip) {
                    WritePaddedCell(blanks, out, CStr(), c.width, 0);
                    continue;
                }
                const std::u16string& line = c.lines[r - skip];
                const int q = TextLength16(line);
                const int lead = q > c.width ? 0 : (c.width - q) / 2;
                const int trail = q > c.width ? 0 : c.width - lead - q;
                WritePaddedCell(blanks, out, CStr(line), lead, trail);
            }
            out += u"\r\n";
        }
        for (const STextColumn& c : columns)
            for (int i = 0; i < c.width; ++i) out += i >= 2 && i <= c.width - 3 ? u'-' : u' ';
        out += u"\r\n";
    }

    for (size_t r = 0; r < rows; ++r) {
        if (r % kRowsBetweenPumps == 0 && pump) pump();
        for (const STextColumn& c : columns) {
            if (r >= c.info->GetRowCount()) {
                WritePaddedCell(blanks, out, CStr(), c.width, 0);
                continue;
            }
            const CStr text = c.info->GetCellText(r);
            const int q = text.GetLength();
            // In a column 10 wide, a text of 4 gets a lead of 4 when right-aligned, 3 when centred
            // and 2 when left-aligned; the trailing blanks fill up the rest, so the next column
            // starts at the same place in each row.
            const int lead = c.align == 2 ? c.width - q - 2 : c.align == 1 ? (c.width - q) / 2 : 2;
            WritePaddedCell(blanks, out, text, lead, c.width - lead - q);
        }
        out += u"\r\n";
    }
}

void WriteTableTabbed(const CReportTableData& table, std::string& out) {
    CTableExportWaitCursor wait;
    const auto& nodes = table.GetEntries().Nodes();
    if (nodes.empty()) return;
    // The first column decides how many rows are written.
    const size_t rows = nodes.front()->Get()->GetRowCount();
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < nodes.size(); ++c) {
            // The tab is written even when the column has no such row, which keeps later cells in
            // their own fields.
            if (c > 0) out += '\t';
            const STableColumnInfo* info = nodes[c]->Get();
            if (r < info->GetRowCount())
                out += info->GetCellText(r).ToQString().toLatin1().toStdString();
        }
        out += '\n';
    }
}

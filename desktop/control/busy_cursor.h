// The busy cursor over a piece of work the analyst waits for. It never stays over a question:
// `Hide` before asking, `Show` when the work goes on; it goes when the guard goes, on every path.
#pragma once

class CBusyCursor {
public:
    CBusyCursor() { Show(); }
    ~CBusyCursor() { Hide(); }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

    void Show();
    void Hide();
    bool IsShown() const { return m_shown; }

private:
    bool m_shown = false;
};

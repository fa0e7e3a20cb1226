// The choice among the kinds of new document when more than one family can make a file of the
// wanted kind: one button per family, with its text.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

class QPushButton;

class CNewSampleTypeChoice : public QDialog {
public:
    // Control identifier of the first family button; the next ones follow.
    static constexpr int kFirstButton = 100;
    static constexpr int kPlaces = 4;

    CNewSampleTypeChoice(bool captioned, const std::vector<uint16_t>* candidates,
                         QWidget* parent = nullptr);
    // The family chosen; 0 when the dialog was cancelled.
    uint16_t GetChosenFamily() const { return m_chosen; }
    // The button of control identifier 100 + i (placeholders included), null when there is none.
    QPushButton* Button(int i) const;
    // The text identifier of a family's button; 0 for a family the dialog does not know.
    static int TextOf(uint16_t family);
    void OnButton(int i);

private:
    uint16_t m_chosen = 0;
    const std::vector<uint16_t>* m_candidates;
    std::vector<QPushButton*> m_buttons;
};

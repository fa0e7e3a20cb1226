/*
 * Offers one button per candidate family and keeps the one the user picks. The constructor lays
 * out the buttons and ties each to its index in the candidate list; a click goes through OnButton,
 * which stores that family and accepts the dialog. Cancel rejects without touching the stored
 * family, so it stays 0.
 */
#include "desktop/shell/new_sample_type_choice.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/ui/ui_env.h"

namespace {
struct SKind {
    uint16_t family;
    int text;
};
constexpr SKind kKinds[] = {{300, 3104}, {501, 3105}, {625, 3106}, {901, 3107}};
}  // namespace

int CNewSampleTypeChoice::TextOf(uint16_t family) {
    for (const SKind& k : kKinds) {
        if (k.family == family) {
            return k.text;
        }
    }
    return 0;
}

// The candidate list is kept by pointer and read again on a click, so it must outlive the dialog
// and keep its order. Null counts as an empty list: four hidden buttons and Cancel remain.
CNewSampleTypeChoice::CNewSampleTypeChoice(bool captioned, const std::vector<uint16_t>* candidates,
                                           QWidget* parent)
    : QDialog(parent), m_candidates(candidates) {
    setObjectName(QStringLiteral("CNewSampleTypeChoice"));
    setWindowTitle(captioned ? UiText(2923) : QStringLiteral("6573"));
    auto* layout = new QVBoxLayout(this);
    QFont big = font();
    big.setPointSize(12);
    const int count = candidates ? static_cast<int>(candidates->size()) : 0;
    // The template has four places; more candidates get places of their own below them.
    const int places = std::max(kPlaces, count);
    for (int i = 0; i < places; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(kFirstButton + i));
        button->setFont(big);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 12px;"));
        button->setMinimumWidth(260);
        if (i < count) {
            // A family missing from kKinds gets text 0 and shows its number instead: 501 takes
            // text 3105, while 700 would read "700".
            const int text = TextOf((*candidates)[static_cast<size_t>(i)]);
            button->setText(text ? UiText(text)
                                 : QString::number((*candidates)[static_cast<size_t>(i)]));
            button->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
            connect(button, &QPushButton::clicked, this, [this, i]() { OnButton(i); });
        } else {
            button->setVisible(false);
        }
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

QPushButton* CNewSampleTypeChoice::Button(int i) const {
    return i >= 0 && i < static_cast<int>(m_buttons.size()) ? m_buttons[static_cast<size_t>(i)]
                                                            : nullptr;
}

// An index outside the list, such as a hidden place's, stores nothing but still accepts.
void CNewSampleTypeChoice::OnButton(int i) {
    if (m_candidates && i >= 0 && i < static_cast<int>(m_candidates->size())) {
        m_chosen = (*m_candidates)[static_cast<size_t>(i)];
    }
    accept();
}

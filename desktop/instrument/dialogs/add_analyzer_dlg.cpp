/*
 * Collects a serial number and an address and tries to turn them into a configured unit when OK is
 * pressed. The constructor builds the form with a hidden error label and routes both buttons to
 * the dialog's own slots. accept() passes the typed text to AddAnalyzerUnit, which makes the
 * checks; a refusal comes back as an error code that ErrorText turns into a hint, and only a
 * success closes the dialog.
 */
#include "desktop/instrument/dialogs/add_analyzer_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/instrument/add_analyzer.h"

namespace {
// The empty string stands for kNone, which accept() filters out before it calls this.
QString ErrorText(const SAddAnalyzerResult& r) {
    switch (r.error) {
        case SAddAnalyzerResult::kNoSerial:
            return QStringLiteral("Enter the analyzer's serial number.");
        case SAddAnalyzerResult::kBadAddress:
            return QStringLiteral(
                "Enter the analyzer's address as four numbers from 0 to 255 "
                "separated by dots (for example 192.168.77.101).");
        case SAddAnalyzerResult::kSameSerial:
            return QStringLiteral("Unit %1 already has this serial number.").arg(r.unit);
        case SAddAnalyzerResult::kNoFreeUnit:
            return QStringLiteral("Four analyzers are configured already.");
        case SAddAnalyzerResult::kNotWritten:
            return QStringLiteral("The settings file cannot be written.");
        case SAddAnalyzerResult::kNone:
            break;
    }
    return {};
}
}  // namespace

CAddAnalyzerDialog::CAddAnalyzerDialog(QWidget* parent, CProfileFile& profile)
    : QDialog(parent), m_rProfile(profile) {
    setWindowTitle(QStringLiteral("Add Analyzer"));
    setObjectName(QStringLiteral("AddAnalyzerDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pSerial = new QLineEdit(this);
    m_pSerial->setObjectName(QStringLiteral("Serial"));
    m_pSerial->setMaxLength(80);
    m_pAddress = new QLineEdit(QString::fromLatin1(kDefaultAddress), this);
    m_pAddress->setObjectName(QStringLiteral("Address"));
    m_pAddress->setMaxLength(15);
    form->addRow(QStringLiteral("&Serial number:"), m_pSerial);
    form->addRow(QStringLiteral("&Address:"), m_pAddress);
    layout->addLayout(form);
    m_pError = new QLabel(this);
    m_pError->setObjectName(QStringLiteral("Error"));
    m_pError->setWordWrap(true);
    m_pError->hide();
    layout->addWidget(m_pError);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddAnalyzerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddAnalyzerDialog::reject);
    layout->addWidget(buttons);
    // Wide enough for the hints to wrap to a few lines.
    setMinimumWidth(48 * fontMetrics().averageCharWidth());
}

// Replaces the plain closing of OK: the base accept() runs only after AddAnalyzerUnit reports no
// error, so a refused entry can be corrected and tried again as often as needed.
void CAddAnalyzerDialog::accept() {
    const SAddAnalyzerResult r = AddAnalyzerUnit(m_rProfile, m_pSerial->text().toStdString(),
                                                 m_pAddress->text().toStdString());
    if (r.error != SAddAnalyzerResult::kNone) {
        m_pError->setText(ErrorText(r));
        m_pError->show();
        // The dialog grows to the wrapped hint, which it would otherwise cut off mid-sentence.
        layout()->activate();
        // A wrapped label's height depends on the width, so the needed height is asked for at the
        // present width. Taking the larger of the two keeps a dialog the user has enlarged from
        // shrinking.
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
        (r.error == SAddAnalyzerResult::kBadAddress ? m_pAddress : m_pSerial)->setFocus();
        return;
    }
    // Stored before the dialog closes, so the caller can read AddedUnit() as soon as the modal
    // call returns.
    m_uiUnit = r.unit;
    QDialog::accept();
}

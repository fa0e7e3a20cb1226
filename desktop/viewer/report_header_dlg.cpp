/*
 * Builds the dialog that edits a report header's title and logo settings. The caller fills the
 * public value fields, calls Load to copy them into the controls, and reads them back after OK,
 * when accept has copied the controls into the fields. The title font takes another path: it is a
 * reference to the caller's object and goes straight to EditReportFont.
 */
#include "desktop/viewer/report_header_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "desktop/viewer/default_style_dlg.h"
#include "platform/desktop/dialog_template.h"

// The font is held by reference, so the caller's object must outlive the dialog. The controls
// start without the field values, since the constructor does not call Load.
CRSHeaderDialog::CRSHeaderDialog(SReportFont& titleFont, QWidget* parent)
    : QDialog(parent),
      m_font(titleFont),
      m_showTitle(new QCheckBox(DialogText(kCtlShowTitle, "Title"), this)),
      m_showLogo(new QCheckBox(DialogText(kCtlShowLogo, "Logo"), this)),
      m_title(new QLineEdit(this)),
      m_fontButton(new QPushButton(DialogText(kCtlTitleFont, "Font..."), this)),
      m_logoFile(new QLineEdit(this)),
      m_browse(new QPushButton(DialogText(kCtlLogoBrowse, "Browse..."), this)),
      m_height(new QDoubleSpinBox(this)),
      m_width(new QDoubleSpinBox(this)) {
    setWindowTitle(DialogText(kTemplate, "Header"));
    SetControlId(m_showTitle, kCtlShowTitle);
    SetControlId(m_showLogo, kCtlShowLogo);
    SetControlId(m_title, kCtlTitle);
    SetControlId(m_fontButton, kCtlTitleFont);
    SetControlId(m_logoFile, kCtlLogoFile);
    SetControlId(m_browse, kCtlLogoBrowse);
    SetControlId(m_height, kCtlLogoHeight);
    SetControlId(m_width, kCtlLogoWidth);
    for (QDoubleSpinBox* box : {m_height, m_width}) {
        box->setDecimals(2);
        // The spin boxes clamp and round what Load gives them: 9.0 shows as 8.5 and 0.333 as 0.33,
        // and OK then stores the shown number.
        box->setRange(0, 8.5);
        box->setSingleStep(0.25);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_showTitle, 0, 0);
    grid->addWidget(m_title, 0, 1);
    grid->addWidget(m_fontButton, 0, 2);
    grid->addWidget(m_showLogo, 1, 0);
    grid->addWidget(m_logoFile, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Height (in):"), this), 2, 0);
    grid->addWidget(m_height, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Width (in):"), this), 3, 0);
    grid->addWidget(m_width, 3, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(box, 4, 0, 1, 3);
    connect(box, &QDialogButtonBox::accepted, this, &CRSHeaderDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CRSHeaderDialog::reject);
    connect(m_showTitle, &QCheckBox::toggled, this, [this] { EnableControls(); });
    connect(m_showLogo, &QCheckBox::toggled, this, [this] { EnableControls(); });
    connect(m_fontButton, &QPushButton::clicked, this, [this] { EditReportFont(m_font, this); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString file =
            chooseLogo ? chooseLogo()
                       : QFileDialog::getOpenFileName(
                             this, QString(), m_logoFile->text(),
                             QStringLiteral("Pictures (*.emf *.EMF *.svg *.png *.bmp *.jpg)"),
                             nullptr, QFileDialog::DontUseNativeDialog);
        // An empty name means that the choice was cancelled, so the old file stays.
        if (!file.isEmpty()) m_logoFile->setText(file);
    });
}

void CRSHeaderDialog::Load() {
    m_showTitle->setChecked(showTitle);
    m_showLogo->setChecked(showLogo);
    m_title->setText(title);
    m_logoFile->setText(logoFile);
    m_height->setValue(logoHeight);
    m_width->setValue(logoWidth);
    // setChecked emits toggled only when the state changes. A box that stays unchecked sends no
    // signal, so the controls are set here as well.
    EnableControls();
}

void CRSHeaderDialog::EnableControls() {
    m_title->setEnabled(m_showTitle->isChecked());
    m_fontButton->setEnabled(m_showTitle->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{m_logoFile, m_browse, m_height, m_width})
        w->setEnabled(m_showLogo->isChecked());
}

void CRSHeaderDialog::accept() {
    // The fields are written before QDialog::accept closes the dialog and emits accepted, so a
    // handler already reads the new values. Text and sizes of a disabled row are stored too.
    showTitle = m_showTitle->isChecked();
    showLogo = m_showLogo->isChecked();
    title = m_title->text();
    logoFile = m_logoFile->text();
    logoHeight = m_height->value();
    logoWidth = m_width->value();
    QDialog::accept();
}

/*
 * Builds the template of a dialog that asks for a start day and a report destination, and runs
 * that dialog. The template borrows the destination dialog's controls, and a date picker replaces
 * a text placeholder when the dialog opens. The destination editor is given the caller's own
 * object, so cancelling restores a copy taken at construction. OK turns the chosen day into local
 * midnight and, given a configuration, stores it as the next opening's start day.
 */
#include "desktop/instrument/dialogs/report_log_dlg.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/instrument/dialogs/dlg_item.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "platform/desktop/dialog_template.h"

void RegisterReportLogTemplate() {
    RegisterReportDestTemplates();
    std::vector<SDlgItem> items = {
        Item(-1, ECtlKind::Static, "Report entries from:", 0, 0),
        Item(kCtlReportLogDate, ECtlKind::Static, "", 0, 1, 2),
    };
    // The destination's controls as the destination dialog lays them out, one row lower.
    if (const SDlgTemplate* dest = FindDialogTemplate(kDestTemplate)) {
        for (SDlgItem item : dest->items) {
            // The borrowed OK and Cancel are left out, because this template adds its own pair
            // with the same ids below.
            if (item.id == 1 || item.id == 2) continue;
            item.row += 1;
            items.push_back(item);
        }
    }
    // The first free row under all items: one at row 4 spanning 2 rows puts the buttons on row 6.
    int last = 0;
    for (const SDlgItem& i : items) last = std::max(last, i.row + i.rowSpan);
    items.push_back(Item(1, ECtlKind::DefButton, "OK", last, 1));
    items.push_back(Item(2, ECtlKind::Button, "Cancel", last, 2));
    RegisterDialogTemplate({static_cast<int>(kReportLogTemplate), 0, "Report", items});
}

CReportLogDlg::CReportLogDlg(QWidget* parent, unsigned templateId, CReportDest& dest,
                             CInstConfigBase* config)
    : CMessageFormDlg(parent, templateId), m_dest(dest), m_copy(dest), m_config(config) {}

CReportLogDlg::CReportLogDlg(QWidget* parent, unsigned templateId, CReportDest& dest,
                             CInstConfigBase* config, unsigned titleId)
    : CReportLogDlg(parent, templateId, dest, config) {
    // Zero leaves the title the template gave.
    m_titleId = titleId;
}

bool CReportLogDlg::OnInitDialog() {
    m_editor = new CReportDestSubEditor(this, m_dest, true);
    m_editor->CreateFileNameField(false);
    AddSubEditor(m_editor);
    const bool ok = CMessageFormDlg::OnInitDialog();
    m_editor->ApplyRules();
    QWidget* w = GetWnd();
    // Without a window no picker is made, and OnApply then refuses.
    if (!w) return ok;
    if (m_titleId) w->setWindowTitle(CStr::CStrFromResource(m_titleId).ToQString());
    // The placeholder gives way to a date picker in its place.
    m_picker = new QDateEdit(w);
    m_picker->setObjectName(QStringLiteral("ctl%1").arg(kCtlReportLogDate));
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_picker->setMinimumDate(QDate(1900, 1, 1));
    if (QWidget* holder = FindControl(w, kCtlReportLogDate)) {
        if (auto* grid = qobject_cast<QGridLayout*>(holder->parentWidget()->layout())) {
            int index = grid->indexOf(holder);
            int row = 0, col = 0, rows = 1, cols = 1;
            if (index >= 0) grid->getItemPosition(index, &row, &col, &rows, &cols);
            grid->removeWidget(holder);
            m_picker->setParent(holder->parentWidget());
            grid->addWidget(m_picker, row, col, rows, cols);
        }
        // deleteLater leaves the placeholder alive until the event loop runs, so it gives up its
        // name to the picker now.
        holder->setObjectName(QString());
        holder->hide();
        holder->deleteLater();
    }
    // Without a configuration today is shown; with one but no stored date, the day 31 days back.
    // Stored text that doesn't start with a number, or a value of 0 or less, also falls back to
    // today.
    int64_t shown = CDateTime::Now();
    if (m_config) {
        const std::string def = std::to_string(CDateTime::Now() - kDefaultLookBack);
        const std::string stored = m_config->ReadSetting("LogStartDate", def);
        char* end = nullptr;
        const long long v = std::strtoll(stored.c_str(), &end, 10);
        if (end != stored.c_str() && v > 0) shown = v;
    }
    m_picker->setDate(QDateTime::fromSecsSinceEpoch(shown).date());
    return ok;
}

bool CReportLogDlg::StartTimeFromText(const QString& text, int64_t& out) {
    const QStringList parts = text.split('/');
    if (parts.size() != 3) return false;
    bool okM = false, okD = false, okY = false;
    const int month = parts[0].toInt(&okM);
    const int day = parts[1].toInt(&okD);
    const int year = parts[2].toInt(&okY);
    // This only checks ranges: 02/30/2024 passes here and is turned down by QDate below. On
    // failure `out` is left untouched.
    if (!okM || !okD || !okY || year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    const QDate date(year, month, day);
    if (!date.isValid()) return false;
    out = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
    return true;
}

bool CReportLogDlg::OnApply() {
    if (m_editor && m_editor->NameError() != 0) return false;
    if (!m_picker) return false;
    // The display format is switched just long enough to read the text month first with slashes,
    // the form StartTimeFromText splits.
    m_picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    const QString text = m_picker->text();
    m_picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    int64_t start = 0;
    if (!StartTimeFromText(text, start)) {
        CLogMessage().ShowWarning(CStr::FromQString(text), GetWnd());
        return false;
    }
    m_startTime = start;
    // Days before 1970 give a negative start time, which still serves this report but isn't
    // remembered.
    if (m_config && m_startTime >= 0)
        m_config->WriteSetting("LogStartDate", std::to_string(m_startTime));
    return CMessageFormDlg::OnApply();
}

bool CReportLogDlg::CanCancel() {
    // Undoes whatever the editor changed in the caller's destination.
    m_dest = m_copy;
    return true;
}

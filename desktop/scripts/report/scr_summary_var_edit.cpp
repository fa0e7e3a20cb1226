#include "desktop/scripts/report/scr_summary_var_edit.h"

#include "desktop/core/log.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/report/scr_summary_var.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

constexpr unsigned kMsgVarRecordedTime = 2156;
constexpr unsigned kMsgVarElapsedTime = 2157;
constexpr unsigned kMsgVarFirst1DStat = 2111;
constexpr unsigned kMsgVarSpreadStat = 2117;
constexpr unsigned kMsgVarFirst2DStat = 2123;
constexpr int kVar1DStatCount = 7;
constexpr int kVar2DStatCount = 15;
// The x list starts with the two time axes.
constexpr int kVarTimeAxes = 2;

QString VarChannelName(uint32_t kind, uint16_t channel) {
    const SScrLibrary& library = GetScriptLibrary(kind);
    if (channel >= library.signalDescs.size()) return QString::number(channel);
    return CStr::CStrFromResource(library.signalDescs[channel].nameId).ToQString();
}

// The position of a channel in the list the dialog shows: in the table, or the channel number
// itself when the lists offer every channel of the library.
int VarChannelPosition(const CScrRecTable* table, uint16_t channel) {
    return table ? ScrFindChannel(*table, channel) : channel;
}

}  // namespace

void RegisterScrSummaryVarTemplate() {
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<SDlgItem> items;
    int row = 0;
    const auto add = [&items, &row](unsigned id, ECtlKind kind, const char* text, int col,
                                    int span) {
        items.push_back({static_cast<int>(id), kind, 0, text, row, col, span});
    };
    const struct {
        unsigned id;
        ECtlKind kind;
        const char* caption;
    } rows[] = {{kCtlScrVarTable, ECtlKind::Combo, "Recording table"},
                {kCtlScrVarName, ECtlKind::Edit, "Name"},
                {kCtlScrVarLabel, ECtlKind::Edit, "Label"},
                {kCtlScrVarDecimals, ECtlKind::Edit, "Decimal places"}};
    for (const auto& r : rows) {
        add(0, ECtlKind::Static, r.caption, 0, 1);
        add(r.id, r.kind, "", 1, 2);
        ++row;
    }
    add(kCtlScrVarShowValue, ECtlKind::Check, "Show the value in sub-reports", 0, 3);
    ++row;
    add(kCtlScrVarOneDimensional, ECtlKind::Radio, "Statistic of a channel", 0, 3);
    ++row;
    add(0, ECtlKind::Static, "Channel", 0, 1);
    add(kCtlScrVar1DChannel, ECtlKind::Combo, "", 1, 2);
    ++row;
    add(0, ECtlKind::Static, "Statistic", 0, 1);
    add(kCtlScrVar1DStatistic, ECtlKind::Combo, "", 1, 2);
    ++row;
    add(kCtlScrVarTwoDimensional, ECtlKind::Radio, "Line fit", 0, 3);
    ++row;
    add(0, ECtlKind::Static, "X axis", 0, 1);
    add(kCtlScrVar2DX, ECtlKind::Combo, "", 1, 2);
    ++row;
    add(0, ECtlKind::Static, "Y axis", 0, 1);
    add(kCtlScrVar2DY, ECtlKind::Combo, "", 1, 2);
    ++row;
    add(0, ECtlKind::Static, "Value", 0, 1);
    add(kCtlScrVar2DStatistic, ECtlKind::Combo, "", 1, 2);
    ++row;
    add(IDOK, ECtlKind::DefButton, "OK", 0, 1);
    add(IDCANCEL, ECtlKind::Button, "Cancel", 1, 1);
    RegisterDialogTemplate({kScrSummaryVarTemplate, 0, "Variable", items});
}

CScrRptSummaryVarEdit::CScrRptSummaryVarEdit(QWidget* parent, uint32_t kind,
                                             CScrRptSummaryVar& variable, CScrRecTableList* tables)
    : CMessageFormDlg(parent, kScrSummaryVarTemplate),
      m_kind(kind),
      m_variable(variable),
      m_tables(tables),
      m_name(variable.GetName().ToQString()),
      m_label(variable.GetLabel().ToQString()),
      m_showValue(variable.m_showValue != 0 ? 1 : 0),
      m_statKind(variable.m_statKind == CScrRptSummaryVar::kTwoDimensional ? 1 : 0) {}

const CScrRecTable* CScrRptSummaryVarEdit::CurrentTable() const {
    return m_tables ? m_tables->Find(m_variable.m_tableName) : nullptr;
}

bool CScrRptSummaryVarEdit::OnInitDialog() {
    m_table = new CMMComboBoxField(kCtlScrVarTable);
    AddField(m_table);
    const bool missing = !CurrentTable();
    if (missing) m_table->AddItem(m_variable.m_tableName.ToQString(), kNoItemData, true);
    if (m_tables) {
        for (uint16_t n = 0; n < m_tables->GetCount(); ++n) {
            const CStr& name = m_tables->At(n)->GetName();
            const bool current = !missing && name.Text() == m_variable.m_tableName.Text();
            m_table->AddItem(name.ToQString(), kNoItemData, current);
        }
    }
    m_table->Subscribe(kEvSelChanged, this, &CScrRptSummaryVarEdit::OnTableChanged);
    AddField(new CMMTextEditField(kCtlScrVarName, &m_name, 0));
    AddField(new CMMCheckField(kCtlScrVarShowValue, &m_showValue));
    AddField(new CMMTextEditField(kCtlScrVarLabel, &m_label, 0));
    int16_t& decimals = m_variable.m_decimals;
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    AddField(new CMMNumericEditField<int16_t>(kCtlScrVarDecimals, &decimals, 0, 0,
                                              FixedFormat(6, 0), 0, 9));
    auto* kind = new CMMRadioField(kCtlScrVarOneDimensional, kCtlScrVarTwoDimensional, &m_statKind);
    AddField(kind);
    kind->Subscribe(kEvClicked, this, &CScrRptSummaryVarEdit::OnKindChanged);
    m_channel1D = new CMMComboBoxField(kCtlScrVar1DChannel);
    m_stat1D = new CMMComboBoxField(kCtlScrVar1DStatistic);
    m_x = new CMMComboBoxField(kCtlScrVar2DX);
    m_y = new CMMComboBoxField(kCtlScrVar2DY);
    m_stat2D = new CMMComboBoxField(kCtlScrVar2DStatistic);
    for (auto* field : {m_channel1D, m_stat1D, m_x, m_y, m_stat2D}) AddField(field);
    const int stat1D = m_variable.m_stat1D < kVar1DStatCount ? m_variable.m_stat1D : 0;
    const int stat2D = m_variable.m_stat2D < kVar2DStatCount ? m_variable.m_stat2D : 0;
    for (int n = 0; n < kVar1DStatCount; ++n)
        m_stat1D->AddItem(
            n == 6 ? CStr(LoadFormat(kMsgVarSpreadStat) % m_variable.m_1d.windowMinutes).ToQString()
                   : CStr::CStrFromResource(kMsgVarFirst1DStat + n).ToQString(),
            kNoItemData, n == stat1D);
    for (int n = 0; n < kVar2DStatCount; ++n)
        m_stat2D->AddItem(CStr::CStrFromResource(kMsgVarFirst2DStat + n).ToQString(), kNoItemData,
                          n == stat2D);
    FillChannels();
    return CMessageFormDlg::OnInitDialog();
}

void CScrRptSummaryVarEdit::FillChannels() {
    const CScrRecTable* table = CurrentTable();
    std::vector<uint16_t> channels;
    if (table) {
        channels = table->Channels();
    } else {
        for (uint16_t n = 0; n < GetScriptLibrary(m_kind).GetSignalCount(); ++n)
            channels.push_back(n);
    }
    const auto& d2 = m_variable.m_2d;
    const int c1 = VarChannelPosition(table, m_variable.m_1d.signal);
    const int x = d2.xKind < 2 ? d2.xKind : kVarTimeAxes + VarChannelPosition(table, d2.xSignal);
    const int y = VarChannelPosition(table, d2.ySignal);
    for (auto* list : {m_channel1D, m_x, m_y}) list->ResetContent();
    m_x->AddItem(CStr::CStrFromResource(kMsgVarRecordedTime).ToQString(), kNoItemData, x == 0);
    m_x->AddItem(CStr::CStrFromResource(kMsgVarElapsedTime).ToQString(), kNoItemData, x == 1);
    for (size_t n = 0; n < channels.size(); ++n) {
        const QString name = VarChannelName(m_kind, channels[n]);
        const int position = static_cast<int>(n);
        m_channel1D->AddItem(name, kNoItemData, position == c1);
        m_x->AddItem(name, kNoItemData, position + kVarTimeAxes == x);
        m_y->AddItem(name, kNoItemData, position == y);
    }
}

bool CScrRptSummaryVarEdit::AttachFields() {
    const bool attached = CMessageFormDlg::AttachFields();
    EnableKind();
    return attached;
}

void CScrRptSummaryVarEdit::EnableKind() {
    const bool two = m_statKind == 1;
    for (auto* field : {m_channel1D, m_stat1D}) field->Enable(!two);
    for (auto* field : {m_x, m_y, m_stat2D}) field->Enable(two);
}

int CScrRptSummaryVarEdit::OnKindChanged(zEvent*) {
    EnableKind();
    return 1;
}

int CScrRptSummaryVarEdit::OnTableChanged(zEvent*) {
    const int selected = m_table->GetCurSel();
    if (selected < 0) return 1;
    m_variable.m_tableName = CStr::FromQString(m_table->GetItemText(selected));
    FillChannels();
    return 1;
}

bool CScrRptSummaryVarEdit::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    if (m_name.isEmpty()) {
        CLogMessage().ShowWarningId(kMsgNoName, GetWnd());
        return false;
    }
    if (m_name.contains(QLatin1Char(' '))) {
        CLogMessage().ShowWarningId(kMsgBlankInName, GetWnd());
        return false;
    }
    const CScrRecTable* table = CurrentTable();
    const int c1 = m_channel1D->GetCurSel();
    const int x = m_x->GetCurSel();
    const int y = m_y->GetCurSel();
    const auto channelAt = [table](int position) {
        return table ? table->Channels()[static_cast<size_t>(position)]
                     : static_cast<uint16_t>(position);
    };
    const int count = table ? table->GetChannelCount() : 0x10000;
    if (c1 >= 0 && c1 < count) m_variable.m_1d.signal = channelAt(c1);
    if (x >= 0) m_variable.m_2d.xKind = static_cast<uint16_t>(x < kVarTimeAxes ? x : 2);
    if (x >= kVarTimeAxes && x - kVarTimeAxes < count)
        m_variable.m_2d.xSignal = channelAt(x - kVarTimeAxes);
    if (y >= 0 && y < count) m_variable.m_2d.ySignal = channelAt(y);
    if (m_stat1D->GetCurSel() >= 0)
        m_variable.m_stat1D = static_cast<uint16_t>(m_stat1D->GetCurSel());
    if (m_stat2D->GetCurSel() >= 0)
        m_variable.m_stat2D = static_cast<uint16_t>(m_stat2D->GetCurSel());
    m_variable.m_name = CStr::FromQString(m_name);
    m_variable.m_label = CStr::FromQString(m_label.isEmpty() ? m_name : m_label);
    m_variable.m_showValue = m_showValue != 0 ? 1 : 0;
    m_variable.m_statKind =
        m_statKind == 1 ? CScrRptSummaryVar::kTwoDimensional : CScrRptSummaryVar::kOneDimensional;
    return true;
}

bool CScrRptSummaryVar::Edit(QWidget* parent, CScrRecTableList* tables) {
    RegisterScrSummaryVarTemplate();
    PushSnapshot();
    bool ok = false;
    {
        CScrRptSummaryVarEdit dialog(parent, m_kind, *this, tables);
        ok = dialog.RunModal();
    }
    if (!ok && HasSnapshot()) RestoreSnapshot();
    PopSnapshot();
    return ok;
}

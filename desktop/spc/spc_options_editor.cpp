/*
 * Builds the two check-box pages on which the user picks the variable types of the process-control
 * list, and turns the ticks back into list entries. The templates must be registered before a page
 * opens, because fields are added only for boxes found in a registered template. The main editor
 * reads the list into an array of ticks when it is constructed, and both pages edit that one
 * array, indexed by box id minus kCtlFirstTypeBox. Nothing reaches the list until the main page's
 * OnApply empties it and adds one variable per ticked entry.
 */
#include "desktop/spc/spc_options_editor.h"

#include <QWidget>

#include "desktop/core/base_units.h"
#include "desktop/spc/spc_var_list.h"
#include "desktop/spc/spc_variable.h"
#include "desktop/ui/button_fields.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

std::function<bool(int)>& OptionKeySource() {
    static std::function<bool(int)> source;
    return source;
}

// With no source set, every option key counts as off; the test also matters because calling an
// empty std::function throws.
bool IsOptionKeySet(int n) {
    return OptionKeySource() && OptionKeySource()(n);
}

SDlgItem Box(int id, const char* text, int row, int col) {
    SDlgItem item;
    item.id = id;
    item.kind = ECtlKind::Check;
    item.text = text;
    item.row = row;
    item.col = col;
    return item;
}

SDlgItem Button(int id, ECtlKind kind, const char* text, int row, int col) {
    SDlgItem item = Box(id, text, row, col);
    item.kind = kind;
    return item;
}

// The check boxes of the two pages: the common variable types on the first, the methods
// that need their own report types on the advanced page.
std::vector<SDlgItem> OptionsItems() {
    // The id decides which variable a box stands for, while row and column only place it. A box
    // can therefore move freely, but a new id would tie it to another variable. The ids jump from
    // 1826 to 1834 because those between are on the advanced page.
    return {
        Box(1800, "Sample mass", 0, 0),
        // The free space of the analysis, kept apart in name from the cold and warm pair below.
        Box(1801, "Free space", 1, 0),
        Box(1802, "Equilibration interval", 2, 0),
        Box(1803, "Evacuation rate", 3, 0),
        Box(1804, "Evacuation rate per minute", 4, 0),
        Box(1805, "Analysis bath temperature", 5, 0),
        Box(1806, "Saturation pressure Po", 6, 0),
        Box(1807, "Single point surface area", 7, 0),
        Box(1808, "BET surface area", 8, 0),
        Box(1809, "Langmuir surface area", 9, 0),
        Box(1810, "t-Plot micropore area", 10, 0),
        Box(1811, "t-Plot external surface area", 11, 0),
        Box(1812, "BJH adsorption cumulative surface area", 12, 0),
        Box(1813, "BJH desorption cumulative surface area", 13, 0),
        Box(1814, "Single point total pore volume (adsorption)", 14, 0),
        Box(1815, "Single point total pore volume (desorption)", 15, 0),
        Box(1816, "t-Plot micropore volume", 16, 0),
        Box(1817, "BJH adsorption cumulative pore volume", 17, 0),
        Box(1818, "BJH desorption cumulative pore volume", 0, 1),
        Box(1819, "BET constant", 1, 1),
        Box(1820, "BET monolayer quantity", 2, 1),
        Box(1821, "BET correlation coefficient", 3, 1),
        Box(1822, "Langmuir constant b", 4, 1),
        Box(1823, "Langmuir monolayer quantity", 5, 1),
        Box(1824, "Langmuir correlation coefficient", 6, 1),
        Box(1825, "BJH adsorption average pore size", 7, 1),
        Box(1826, "BJH desorption average pore size", 8, 1),
        Box(1834, "Warm free space", 9, 1),
        Box(1835, "Cold free space", 10, 1),
        Box(1843, "User parameter 1", 11, 1),
        Box(1844, "User parameter 2", 12, 1),
        Box(1845, "User parameter 3", 13, 1),
        Box(1846, "Average particle size", 14, 1),
        Box(1853, "Adsorption average pore width (4V/A)", 15, 1),
        Box(1854, "Desorption average pore width (4V/A)", 16, 1),
    };
}

// Together with OptionsItems these ids cover 1800 to 1856 exactly once. An id on both pages would
// bind two fields to the same array entry.
std::vector<SDlgItem> AdvancedItems() {
    return {
        Box(1827, "Dubinin-Astakhov micropore surface area", 0, 0),
        Box(1828, "Dubinin-Astakhov micropore volume", 1, 0),
        Box(1829, "Dubinin-Radushkevich micropore surface area", 2, 0),
        Box(1830, "Dubinin-Radushkevich monolayer capacity", 3, 0),
        Box(1831, "MP surface area", 4, 0),
        Box(1832, "MP pore volume", 5, 0),
        Box(1833, "MP hydraulic radius", 6, 0),
        Box(1836, "Alpha-S slope", 7, 0),
        Box(1837, "Alpha-S intercept", 8, 0),
        Box(1838, "DFT pore size surface area", 9, 0),
        Box(1839, "DFT pore size pore volume", 10, 0),
        Box(1840, "DFT surface energy surface area", 0, 1),
        Box(1841, "Horvath-Kawazoe pore volume", 1, 1),
        Box(1842, "Horvath-Kawazoe median pore width", 2, 1),
        Box(1847, "DH adsorption cumulative surface area", 3, 1),
        Box(1848, "DH desorption cumulative surface area", 4, 1),
        Box(1849, "DH adsorption cumulative pore volume", 5, 1),
        Box(1850, "DH desorption cumulative pore volume", 6, 1),
        Box(1851, "DH adsorption average pore size", 7, 1),
        Box(1852, "DH desorption average pore size", 8, 1),
        Box(1855, "DFT dual model surface area", 9, 1),
        Box(1856, "DFT dual model pore volume", 10, 1),
    };
}

// An unregistered template answers false for every id, so its page would get no type fields.
bool TemplateHas(unsigned templateId, int id) {
    const SDlgTemplate* t = FindDialogTemplate(static_cast<int>(templateId));
    if (!t) return false;
    for (const SDlgItem& item : t->items)
        if (item.id == id) return true;
    return false;
}

// Adds a check field bound to the selection for every type box the template holds.
void AddTypeBoxes(CMMBaseView& view, unsigned templateId,
                  std::array<int16_t, CGLSPCOptionsEditor::kTypeCount>& edited) {
    // The whole id range is tried for either page, and the template decides which part of it
    // applies. Each field keeps a pointer into the array, so the array must outlive the view.
    for (int id = kCtlFirstTypeBox; id <= static_cast<int>(kCtlLastTypeBox); ++id)
        if (TemplateHas(templateId, id))
            view.AddField(
                new CMMCheckField(static_cast<unsigned>(id), &edited[id - kCtlFirstTypeBox]));
}

}  // namespace

// Replaces the earlier source; an empty function turns all option keys off.
void SetSPCOptionKeySource(std::function<bool(int)> isSet) {
    OptionKeySource() = std::move(isSet);
}

void RegisterSPCOptionsTemplates() {
    std::vector<SDlgItem> items = OptionsItems();
    int rows = 0;
    // The buttons go below the lowest box of either column. Here the highest row is 17, so rows is
    // 18: the Advanced button takes row 18, OK and Cancel row 19.
    for (const SDlgItem& item : items) rows = std::max(rows, item.row + 1);
    items.push_back(Button(kCtlAdvancedButton, ECtlKind::Button, "Advanced...", rows, 0));
    items.push_back(Button(1, ECtlKind::DefButton, "OK", rows + 1, 0));
    items.push_back(Button(2, ECtlKind::Button, "Cancel", rows + 1, 1));
    RegisterDialogTemplate({static_cast<int>(kSPCOptionsTemplate), 0, "SPC Options - ", items});

    items = AdvancedItems();
    rows = 0;
    // The highest row on this page is 10, which puts the dual model label on row 11 and the
    // buttons on row 12.
    for (const SDlgItem& item : items) rows = std::max(rows, item.row + 1);
    items.push_back(Button(kCtlDualModelLabel, ECtlKind::Static, "DFT dual model", rows, 0));
    items.push_back(Button(1, ECtlKind::DefButton, "OK", rows + 1, 0));
    items.push_back(Button(2, ECtlKind::Button, "Cancel", rows + 1, 1));
    RegisterDialogTemplate({static_cast<int>(kSPCAdvancedTemplate), 0, "Advanced", items});
}

// Entry k stands for code 100 + k, except that 34 and 35 are swapped: 33 gives 133, 34 gives 135,
// 35 gives 134 and 36 gives 136. The constructor and OnApply both go through this mapping, so it
// must stay one to one or a tick would come back as a different variable.
int16_t CGLSPCOptionsEditor::CodeOfEntry(int k) {
    if (k < 34) return static_cast<int16_t>(100 + k);
    if (k == 34) return 135;
    if (k == 35) return 134;
    return static_cast<int16_t>(100 + k);
}

CGLSPCOptionsEditor::CGLSPCOptionsEditor(QWidget* parent, CBaseSPCVarList& list)
    : CMessageFormDlg(parent, kSPCOptionsTemplate), m_list(list) {
    // An entry is ticked when the list holds its type at all, whatever the other settings of that
    // variable. m_edited is the working copy the boxes change; m_current follows only in OnApply.
    for (int k = 0; k < kTypeCount; ++k) {
        m_current[k] = m_list.FindByType(CodeOfEntry(k)) >= 0 ? 1 : 0;
        m_edited[k] = m_current[k];
    }
    auto* advanced = new CMMButtonField(kCtlAdvancedButton);
    AddField(advanced);
    advanced->Subscribe(kEvClicked, this, [this](zEvent*) {
        OnAdvanced();
        return 0;
    });
}

// The fields point into m_edited, a member that is already gone when the base destructor runs, so
// the parts are taken down here.
CGLSPCOptionsEditor::~CGLSPCOptionsEditor() {
    DestroyParts();
}

bool CGLSPCOptionsEditor::OnInitDialog() {
    AddTypeBoxes(*this, kSPCOptionsTemplate, m_edited);
    // A user parameter the default sample does not use cannot be tracked; the others show the
    // prompt the sample gives them.
    for (int i = 0; i < 3; ++i) {
        const SSPCUserParameter p = GetSPCUserParameter(i);
        // Subtracting 100 turns the code back into its entry, which works for any code but the
        // swapped 134 and 135.
        const int k = kSPCUserParameter1 + i - 100;
        QWidget* box = FindControl(GetWnd(), kCtlFirstTypeBox + k);
        if (p.off) {
            // Hiding the box is not enough: a tick left in the array would make OnApply add the
            // variable again.
            m_edited[k] = 0;
            if (box) box->setVisible(false);
        } else if (box) {
            SetWindowText(box, p.prompt.ToQString());
        }
    }
    QString title = GetWnd()->windowTitle();
    const QString list = m_list.GetTitle().ToQString();
    if (!title.isEmpty() && !list.isEmpty()) title += QStringLiteral(" - ");
    SetTitle(title + list);
    // The answer only says whether the focus was set.
    const bool ok = CMessageFormDlg::OnInitDialog();
    // The pore size captions are made anew at each opening from the word CBaseUnits gives for the
    // pore dimension, in lower case because it is set into a longer text.
    CStr word = CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(BJHPoreDim_T::Instance()), true);
    word.MakeLower();
    const std::pair<int, unsigned> captions[] = {{1825, kTextBjhAdsorptionCaption},
                                                 {1826, kTextBjhDesorptionCaption},
                                                 {1851, kTextDhAdsorptionCaption},
                                                 {1852, kTextDhDesorptionCaption}};
    for (const auto& [id, text] : captions)
        if (QWidget* box = FindControl(GetWnd(), id))
            SetWindowText(box, CStr(LoadFormat(text) % word.ToWide()).ToQString());
    return ok;
}

void CGLSPCOptionsEditor::OnAdvanced() {
    CGLSPCAdvancedEditor advanced(GetWnd(), m_edited,
                                  GetWnd() ? GetWnd()->windowTitle() : QString());
    // The callback has to come before RunModal, which returns only when the page is closed. The
    // page is a local object, so the callback must not keep the reference.
    if (onAdvancedOpened) onAdvancedOpened(advanced);
    advanced.RunModal();
}

bool CGLSPCOptionsEditor::OnApply() {
    m_current = m_edited;
    // The list is rebuilt from nothing; otherwise cleared ticks would keep their variables and
    // standing ones would be added twice. Variables go in by entry order, so ticks at 0, 34 and 35
    // give the codes 100, 135 and 134, each with the editor's m_pressure.
    m_list.ResetToNone();
    for (int k = 0; k < kTypeCount; ++k)
        if (m_current[k]) m_list.AddVariable(CGasLibSPCVariable(CodeOfEntry(k), m_pressure, 0));
    return true;
}

// The array is held by reference and belongs to the main editor, which must outlive this page.
CGLSPCAdvancedEditor::CGLSPCAdvancedEditor(
    QWidget* parent, std::array<int16_t, CGLSPCOptionsEditor::kTypeCount>& edited,
    const QString& title)
    : CMessageFormDlg(parent, kSPCAdvancedTemplate), m_edited(edited), m_titleText(title) {}

bool CGLSPCAdvancedEditor::OnInitDialog() {
    AddTypeBoxes(*this, kSPCAdvancedTemplate, m_edited);
    // Only the controls are hidden. The two array entries stay as they were, so dual model
    // variables already in the list are kept when the main page is applied.
    if (IsOptionKeySet(kOptionKeyNoDualModel))
        for (int id : {1855, 1856, static_cast<int>(kCtlDualModelLabel)})
            if (QWidget* w = FindControl(GetWnd(), id)) w->setVisible(false);
    const bool ok = CMessageFormDlg::OnInitDialog();
    SetTitle(m_titleText);
    return ok;
}

/*
 * Supplies the starting rows of the fixed pore table and prints the table into the options
 * listing. Sizes stay in the internal unit and are converted just for display.
 */
#include "desktop/reporttypes/shared/fixed_pore_table.h"

#include <string>

#include "desktop/core/base_units.h"
#include "desktop/core/formatter.h"
#include "desktop/report/table_builder.h"

void CFixedPoreTable::SetDefaults() {
    // The table must have its two rows before they are filled by index.
    Resize(2);
    m_items[0].m_size = 10.0;
    m_items[1].m_size = 5.0;
}

void CFixedPoreTable::AddOptionRows(COptionTableBuilder& table) const {
    const CBaseUnits& units = CBaseUnits::Instance();
    const CStr dimension =
        units.GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(BJHPoreDim_T::Instance()), false);
    const CStr length =
        units.GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()), true);
    table.AddRowRes(kTxtFixedPoresHeading, CStr(u" "));
    table.AddRow(CStr(u" "),
                 CStr(LoadFormat(kTxtFixedPoresColumns) % dimension.ToWide() % length.ToWide()));
    // The conversion gets the pore dimension and the length unit together, so the printed numbers
    // match the two unit texts in the column row.
    const CUnitsTypeList both =
        CUnitsTypeList::Combine(BJHPoreDim_T::Instance(), SmallLength_T::Instance());
    for (size_t i = 0; i < m_items.size(); ++i) {
        const double shown = units.ConvertToDisplay(m_items[i].m_size, both);
        table.AddRow(CStr::FromUtf8(std::to_string(i)),
                     WriteNumber(shown, FixedFormat(0, 2)) + u" " + length);
    }
    table.AddBlankRow();
}

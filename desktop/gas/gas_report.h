// The report pages the adsorptive records write their options tables onto. The report model sits
// above this library, so the records build their tables through these small interfaces; the
// report side implements them over its table builders (TGasReportPageOver below does it for any
// builder pair of the report model's shape) and registers the page factory at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"

namespace qvx {

// Options tables span the width of a report page between these layout coordinates.
constexpr int32_t kGasReportLeft = 75;
constexpr int32_t kGasReportRight = 775;

// A two-column label/value table being filled.
class IGasOptionTable {
public:
    virtual ~IGasOptionTable() = default;
    virtual void AddRow(const CStr& label, const CStr& value) = 0;
    // The value is the program's yes or no text.
    virtual void AddYesNoRow(const CStr& label, bool flag) = 0;
};

// A table of text columns being filled, column by column.
class IGasTabularTable {
public:
    virtual ~IGasTabularTable() = default;
    virtual void AddColumn(uint16_t index, const CStr& title) = 0;
    virtual void AddText(uint16_t index, const CStr& text) = 0;
};

// One report page under construction. Each new table is placed below the item `after` points to
// (unattached when it is null), and `after` then points to the new table, so that the next table
// of the page follows it. With `show` false the table hides its title and labels (a report that
// must not show them).
class IGasReportPage {
public:
    virtual ~IGasReportPage() = default;
    virtual std::unique_ptr<IGasOptionTable> AddOptionTable(void*& after, const CStr& title,
                                                            bool show) = 0;
    virtual std::unique_ptr<IGasTabularTable> AddTabularTable(void*& after, uint16_t columnCount,
                                                              const CStr& title) = 0;
};

// Makes the page of a record's generic report hook from its first three arguments (report page,
// report model, export options). Null when no report side is registered.
using FGasReportPageFactory =
    std::function<std::unique_ptr<IGasReportPage>(void* page, void* model, void* exportOptions)>;
void SetGasReportPageFactory(FGasReportPageFactory factory);
std::unique_ptr<IGasReportPage> MakeGasReportPage(void* page, void* model, void* exportOptions);

// The length value class of the reports, through which a record's report shows its lengths (the
// hard-sphere diameter). The report side, which owns that class, registers its formatter at
// start-up, so that a length reads alike in every report; null puts back the built-in one, which
// has the same unit, range and formats, for a program without the reports.
void SetGasReportLengthFormatter(const TFormatter<double>* formatter);
const TFormatter<double>& GasReportLengthFormatter();

// The page over the report model's own builders: TOption and TTabular are the option-table and
// tabular-table builders, TSection the report section, TModel the report model and TItem the
// report item type. The builders need the report model's constructor shapes
// (ConstructAfterFlagged / ConstructAfter with section, last item, title, left, right, model).
template <class TOption, class TTabular, class TSection, class TModel, class TItem>
class TGasReportPageOver : public IGasReportPage {
public:
    TGasReportPageOver(TSection* section, TModel& model) : m_section(section), m_model(model) {}

    std::unique_ptr<IGasOptionTable> AddOptionTable(void*& after, const CStr& title,
                                                    bool show) override {
        TItem* last = static_cast<TItem*>(after);
        auto table = std::make_unique<COptionTable>(TOption::ConstructAfterFlagged(
            show, m_section, last, title, kGasReportLeft, kGasReportRight, m_model));
        after = last;
        return table;
    }
    std::unique_ptr<IGasTabularTable> AddTabularTable(void*& after, uint16_t columnCount,
                                                      const CStr& title) override {
        TItem* last = static_cast<TItem*>(after);
        auto table = std::make_unique<CTabularTable>(TTabular::ConstructAfter(
            m_section, last, columnCount, title, kGasReportLeft, kGasReportRight, m_model));
        after = last;
        return table;
    }

private:
    class COptionTable : public IGasOptionTable {
    public:
        explicit COptionTable(TOption builder) : m_builder(std::move(builder)) {}
        void AddRow(const CStr& label, const CStr& value) override {
            m_builder.AddRow(label, value);
        }
        void AddYesNoRow(const CStr& label, bool flag) override {
            m_builder.AddYesNoRow(label, flag);
        }

    private:
        TOption m_builder;
    };
    class CTabularTable : public IGasTabularTable {
    public:
        explicit CTabularTable(TTabular builder) : m_builder(std::move(builder)) {}
        void AddColumn(uint16_t index, const CStr& title) override {
            m_builder.AddColumn(index, title);
        }
        void AddText(uint16_t index, const CStr& text) override { m_builder.AddText(index, text); }

    private:
        TTabular m_builder;
    };

    TSection* m_section;
    TModel& m_model;
};

// Registers TGasReportPageOver as the page factory: one line for the program's start-up.
template <class TOption, class TTabular, class TSection, class TModel, class TItem>
void RegisterGasReportBuilders() {
    SetGasReportPageFactory([](void* page, void* model, void*) -> std::unique_ptr<IGasReportPage> {
        // Without a section the builders make stand-alone tables that nobody owns once the
        // builder is gone: the records' tables always go onto a section.
        if (!page || !model) return nullptr;
        return std::make_unique<TGasReportPageOver<TOption, TTabular, TSection, TModel, TItem>>(
            static_cast<TSection*>(page), *static_cast<TModel*>(model));
    });
}

}  // namespace qvx

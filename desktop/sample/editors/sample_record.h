// The sample document as a container shows it: its simple form, and the extra forms that the
// container's form selector lists after it (the interactive editors of the selected reports).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/ui/coord_record.h"

class CGasAdsSample;

enum ESampleExtraForms : unsigned {
    kIsothermReportCode = 102,
    kTextFirstExtraForm = 2966,
    kTextSecondExtraForm = 5488,
    kSecondExtraFormTemplate = 5465,
};

// A report type of the sample's report options, as the extra forms see it.
struct SExtraFormReportType {
    uint16_t code = 0;
    // The names of its interactive editors, in their order.
    std::vector<QString> editorNames;
    // Opens its interactive editor `local` in the container for the sample, with the isotherm
    // report type beside it; true when one opened.
    std::function<bool(CContainer* container, const SExtraFormReportType& isotherm, int local)>
        open;
};

// The report types of a sample's report options (the report library supplies them).
using SampleReportTypesSource = std::function<std::vector<SExtraFormReportType>(CGasAdsSample&)>;

// The extra forms over a list of report types: with option flag 14 exactly two (captioned 2966
// and 5488), else every interactive editor of every report type in the list's order.
class CSampleExtraForms {
public:
    CSampleExtraForms(bool optionFlag14, std::vector<SExtraFormReportType> types);
    int Count() const;
    // Empty past the last form.
    QString Name(int index) const;
    // Nothing opens without the isotherm report type in the list.
    bool Open(CContainer* container, int index, CGasAdsSample& sample) const;

private:
    // The report type holding a form and the form's index within it; null past the last.
    const SExtraFormReportType* Holder(int index, int& local) const;
    bool m_flag14;
    std::vector<SExtraFormReportType> m_types;
};

// The editors of the full form that other libraries build (the analysis conditions, 302, and the
// report options, 304): each makes its views in the container for the sample and answers
// whether it could.
using FullFormPartEditorMaker = std::function<bool(CContainer* container, CGasAdsSample& sample)>;
void RegisterFullFormPartEditor(uint16_t subsetId, FullFormPartEditorMaker maker);
void ClearFullFormPartEditors();

// The full form of a sample, a method or the default sample: one view per part on the
// container's tabs, in this order: the sample information's editor (with the sample-ID settings
// for a method and the default sample), the degas conditions' editor when they are shown, the
// analysis conditions' and the report options' editors. True only when every one was made; the
// first that cannot be made ends it.
bool EditSampleFull(CGasAdsSample& sample, CContainer* container,
                    const SSimpleSampleContext& context);

// The document record of a sample in a container: the simple form as its first form, the full
// form (`EditSampleFull` unless `fullForm` is given), the extra forms from the report types the
// source gives.
class CSampleContainerRecord : public CCoordSubsetRecord {
public:
    CSampleContainerRecord(CGasAdsSample& sample, const SSimpleSampleContext& context,
                           SampleReportTypesSource reportTypes = {}, bool optionFlag14 = false,
                           FormMaker fullForm = nullptr);
    bool IsSample() const override { return true; }
    // The report forms need collected adsorption points: a new or unanalysed sample has none.
    bool MatchesStateFilter() const override;
    int GetExtraFormCount() override;
    QString GetExtraFormName(int index) override;
    bool OpenExtraForm(CContainer* container, int index) override;
    // The parts of the sample that its file did not give, by name.
    QString UnreadNotice() const override;
    QString UnreadTitleMark() const override;

private:
    CSampleExtraForms Forms();
    CGasAdsSample& m_sample;
    SampleReportTypesSource m_reportTypes;
    bool m_flag14;
};

// The form of the second extra form under option flag 14 (once).
void RegisterSampleExtraFormTemplates();
// The sample's isotherm as the "Isotherm" form lists it: per branch a heading, the column names
// and one line per point (relative pressure, quantity adsorbed in the analyst's unit).
QString SampleIsothermListing(CGasAdsSample& sample);

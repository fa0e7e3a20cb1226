// The common part of the interactive editors of the classic report types: one report type (and
// the one that draws, often the same) over the report's data sets, recalculated and redrawn while
// the user picks, on a graph of the isotherm, the pressure range and the single points the
// calculation uses. The editor window itself: an options form of the report beside the pages,
// the layout of the four quadrants, the report's context-menu commands (select the report for
// the sample, overlays, imported pore data) and the opening of the window by the report type.
#pragma once

#include <QPointer>
#include <QtWidgets/QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/ui/editor.h"
#include "desktop/viewer/interactive.h"

class CReportType;
class CReportOptionsBase;
template <typename T>
class TFormatter;
class CImportedPoreDataSetList;
class CPressureRange;
class GADList;
class OverlayList;
class QScrollArea;

// A range end picked on a graph, converted from display to internal units and held within the
// limits of its value class: a drag can run past the values the report's options keep.
double PickedWithinLimits(const TFormatter<double>& formatter, double display);

class CInteractiveReport : public QWidget, public CInteractive {
public:
    // The report's context-menu commands and their texts.
    enum ECommand : int {
        kCmdOverlays = 34025,
        kCmdSelectReport = 34026,
        kCmdOverlaySamples = 34027,
        kCmdPasteImported = 34028,
        kCmdImportedData = 34029,
        kCmdEditImported = 34030,
    };
    enum EText : unsigned {
        kTxtSelectReport = 2960,
        kTxtOverlays = 2961,
        kTxtOverlaySamples = 2962,
        kTxtPasteImported = 2963,
        kTxtImportedData = 2964,
        kTxtEditImported = 2965,
    };
    // Where the options form sits; the isotherm range window takes the position it is given.
    static constexpr int kFormPosition = 1;

    // `options` is the report type whose options the picks change, `plotting` the one that
    // calculates and draws (the same object for most reports). Both carry the interactive-editing
    // flag while the editor exists. The drawing report type calculates once unless the editor
    // runs its calculation on its own (`calculate` false).
    CInteractiveReport(QWidget* parent, CReportType& options, CReportType& plotting,
                       std::shared_ptr<GADList> dataSets, QSize extent = QSize(1000, 600),
                       bool calculate = true);
    ~CInteractiveReport() override;
    CInteractiveReport(const CInteractiveReport&) = delete;
    CInteractiveReport& operator=(const CInteractiveReport&) = delete;

    // The pore-size reports in the sense of the imported-data commands.
    static bool IsPoreSizeReport(uint16_t code);
    bool IsPoreSizeReport() const;
    void SetGraphFlag(bool on);

    // The isotherm graph with the picker of the options report type's pressure range and of its
    // single points, at the position given (built once), recalculated and redrawn; `live` applies
    // ranges while the user drags, not only when the drag ends.
    void RebuildGraph(int position, bool live);
    CReportGraphRangeWin* RangeWindow() const { return m_rangeWindow; }
    CReportGraphData* RangeGraph() const { return m_rangeGraph.get(); }
    const std::vector<uint16_t>& PointSelection() const { return m_pointSelection; }

    void OnRangePicked(int index, bool final, double low, double high,
                       const std::vector<uint16_t>& flags) override;
    // A picked range goes into the options report type's pressure range by default.
    virtual void ApplyPickedRange(double low, double high, const std::vector<uint16_t>& flags);
    void ApplyRangeToOptions(CPressureRange& range, double low, double high,
                             const std::vector<uint16_t>& flags);

    // Lets the drawing report type calculate, then refills every page and the isotherm graph.
    void Recalculate() override;
    void OnUnitsChanged() override;

    int AddContextMenuItems(QMenu& menu, int position) override;
    bool HandleCommand(int command, intptr_t argument) override;

    // Makes the overlay data sets again when the report options name other overlay samples
    // than those loaded (chosen here or in the options form of the same sample): true when it
    // did. The graphs then show the new sets at the next calculation.
    bool FollowOverlayChoice();

    bool IsModified() const { return m_modified; }
    // A change the editor makes to the report options; a hosting view is told of it.
    void SetModified(bool on = true);
    std::function<void()> onModified;
    Editor* OptionsForm() const { return m_form.get(); }
    CReportType& OptionsType() const { return m_options; }
    const std::shared_ptr<GADList>& DataSets() const { return m_dataSets; }
    // The report options of the first data set's sample; null for a data set on its own.
    CReportOptionsBase* SampleReportOptions() const;

    // How the overlay samples are chosen (34027; the program's file selector unless replaced),
    // where imported pore data are kept (the first sample's report options) and how they are
    // pasted and edited (34028 - 34030); replaceable so tests can answer them. Without an
    // imported-data list the commands do nothing.
    std::function<bool(OverlayList&)> chooseOverlays;
    std::function<CImportedPoreDataSetList*()> importedData;
    std::function<bool(CImportedPoreDataSetList&)> pasteImported;
    std::function<bool(CImportedPoreDataSetList&)> editImported;

    // Shows an editor: inside the view that hosts it when it was made in one (a record's form in
    // its container), else as a window of its own with the report's title that deletes itself
    // when closed. Always true: the report types' openers answer with it.
    static bool ShowEditorWindow(QWidget* editor, const CReportType& type);

protected:
    // Every option change of the form runs the calculation again.
    template <class Form>
    class TLiveForm : public Form {
    public:
        template <class... Args>
        explicit TLiveForm(CInteractiveReport& page, Args&&... args)
            : Form(std::forward<Args>(args)...), m_page(page) {}
        void OnOptionsChanged() override { m_page.Recalculate(); }
        // What the user changes in the form changes the report options the page edits.
        void SetModified(bool on) override {
            Form::SetModified(on);
            if (on) m_page.SetModified(true);
        }

    private:
        CInteractiveReport& m_page;
    };
    // The report's options form in the upper right of the page.
    template <class Form, class... Args>
    Form* AddOptionsForm(Args&&... args) {
        auto form = std::make_unique<TLiveForm<Form>>(*this, std::forward<Args>(args)...);
        Form* raw = form.get();
        TakeOptionsForm(std::move(form));
        return raw;
    }
    void TakeOptionsForm(std::unique_ptr<Editor> form);
    // The form goes first: its fields must not reach a page that is half gone.
    void DropOptionsForm() { m_form.reset(); }
    // Lets the drawing report type calculate over the data sets.
    void PlotReport();
    // Refills every page and the isotherm graph from the last calculation.
    void RefillPages();
    // The windows the layout places besides the editor's own pages, by position.
    virtual std::array<QWidget*, 4> PlacedWindows() const;
    QWidget* GetDefaultWindow() const override;
    void resizeEvent(QResizeEvent* event) override;
    // Shown again (its form chosen again in the sample's window): overlays chosen meanwhile.
    void showEvent(QShowEvent* event) override;
    // The data sets were made again: an editor whose graphs hold a curve per data set makes
    // them anew.
    virtual void OnDataSetsChanged() {}

    uint8_t m_live = 0;
    uint8_t m_desorption = 0;
    uint8_t m_langmuir = 0;
    uint8_t m_dualModel = 0;

private:
    void RefillRangeCurves();
    void RefreshRangeGraph();
    void RefreshContainer();

    CReportType& m_options;
    CReportType& m_plotting;
    std::shared_ptr<GADList> m_dataSets;
    std::vector<uint16_t> m_pointSelection;
    std::shared_ptr<CReportGraphData> m_rangeGraph;
    CReportGraphRangeWin* m_rangeWindow = nullptr;
    int m_rangePosition = kNoPosition;
    std::unique_ptr<Editor> m_form;
    bool m_modified = false;
};

// A view of a record's container that shows a report's interactive editor as one of the record's
// forms. Report types make their editor in `HostWindow` (their opener's parent window); the editor
// then fills the view and goes with it when the container changes form or closes. What the editor
// changes in the report options marks the view, and so the container, modified.
class CInteractiveReportView : public Editor {
public:
    static constexpr unsigned kTemplateId = 12190;
    // The size the interactive editors are laid out for.
    static constexpr QSize kExtent{1000, 600};
    // Below this the pages would be too small to read: the view scrolls instead.
    static constexpr QSize kSmallestLayout{640, 360};

    CInteractiveReportView(CContainer* container, CDataContainer* record);
    ~CInteractiveReportView() override;
    CInteractiveReportView(const CInteractiveReportView&) = delete;
    CInteractiveReportView& operator=(const CInteractiveReportView&) = delete;

    QWidget* HostWindow() const { return GetWnd(); }
    QWidget* HostedEditor() const { return m_editor; }
    // The view whose window is this one, or null.
    static CInteractiveReportView* FromWindow(const QWidget* window);
    void Host(QWidget* editor);
    void OnSized(int type, int width, int height) override;
    // The editor lays its pages out for any size: the view follows its frame.
    void SetContentSize(const QSize&) override {}
    // The editor keeps its own layout: the view has no fields to focus.
    bool CanActivate() override { return m_editor != nullptr; }
    void SetFocus() override;

private:
    QPointer<QWidget> m_editor;
    QScrollArea* m_scroll = nullptr;
};

// The controls a user's script declares: named values the user sees and changes (a text, a
// number, a check box, a check list, a picture file, a sample file, a DFT model, a sub-dialog
// button, a fixed text, graph bars), kept in declaration order in a control set. The set hands
// out the dialog control ids of the controls' windows and answers the report-header properties.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/str.h"

enum EUDRControlKind : int32_t {
    kUDRNoKind = 0,
    kUDRText = 1,
    kUDRSample = 2,
    kUDRFileSelect = 3,
    kUDRGraphBars = 4,
    kUDRNumeric = 5,
    kUDRStatic = 6,
    kUDRSubDialog = 7,
    kUDRCheckBox = 8,
    kUDRListBox = 9,
    kUDRDFTModel = 10,
};

// The kind of a declaration's kind text, compared exactly (letter case and blanks count).
int32_t UDRControlKindFromText(const std::string& text);
const char* UDRControlKindText(int32_t kind);

struct SUDRListItem {
    CStr text;
    bool checked = false;
    bool operator==(const SUDRListItem&) const = default;
};

// The model a DFT-model control carries, as the script or the model list gave it.
struct SUDRDFTModelValues {
    CStr identifier;
    CStr gas;
    double bathTemperature = 0;
    bool notDft = false;   // the model's type is not "dft"
    bool notSlit = false;  // its geometry is not "slit"
    double rhoMin = 0;
    std::vector<double> pressures;
    std::vector<double> poreWidths;
    std::vector<std::vector<double>> kernel;  // rows by columns
};

class CUDRControl {
public:
    CUDRControl(int32_t kind, const CStr& identifier) : kind(kind), identifier(identifier) {}

    uint32_t controlId = 0;  // the main window's id; 0 for graph bars
    int32_t kind;
    CStr identifier;

    // The second window: description (sample, file select), label (numeric, list box, DFT).
    uint32_t secondId = 0;

    bool checked = false;     // check box
    CStr value;               // text, static, file select (the picture's path)
    CStr label;               // numeric, file select, sample, list box, sub-dialog captions
    CStr defaultDescription;  // file select
    CStr units;               // numeric
    double number = 0;        // numeric
    double minimum = -1000.0;
    double maximum = 1000.0;
    double low = 0;     // graph bars
    double high = 0;    // graph bars
    uint32_t mode = 0;  // graph bars: 0 none, 1 range, 2 one bar
    // Sample.
    CStr description;
    CStr subtype;
    CStr sampleFile;
    std::map<std::string, double> numbers;
    std::map<std::string, CStr> texts;
    std::map<std::string, std::vector<double>> lists;
    // Sub-dialog: the set id it edits.
    CStr controls;
    // List box.
    std::vector<SUDRListItem> items;
    // DFT model.
    uint32_t editorIds[4] = {0, 0, 0, 0};
    CStr sampleId;
    SUDRDFTModelValues model;

    // File select: the default description without a file, else the path shortened to 54.
    CStr GetDescription() const;
    double GetNumber(const std::string& key) const;
    CStr GetText(const std::string& key) const;
};

class CUDRControlSet {
public:
    static constexpr uint32_t kFirstButton = 2570;
    static constexpr uint32_t kFirstEdit = 2550;
    static constexpr uint32_t kFirstNumericLabel = 2555;
    static constexpr uint32_t kFirstStatic = 2575;
    static constexpr uint32_t kFirstModelEditor = 2586;
    static constexpr uint32_t kFirstCheckBox = 2580;
    static constexpr uint32_t kFirstListBox = 2585;

    CUDRControlSet() = default;
    // A snapshot: the set id and the controls; the id counters start afresh.
    CUDRControlSet(const CUDRControlSet& other);
    // Copies the set id and the controls; keeps this set's counters.
    CUDRControlSet& operator=(const CUDRControlSet& other);

    // The first control of that identifier, searching the kinds in the set's lookup order.
    CUDRControl* FindControl(const CStr& identifier);
    const CUDRControl* FindControl(const CStr& identifier) const;
    // A new control of the kind with its window ids taken from the counters; not yet in the
    // order.
    CUDRControl* CreateControl(int32_t kind, const CStr& identifier);
    void AppendToOrder(const CStr& identifier) { m_order.push_back(identifier); }

    const std::vector<CStr>& GetOrder() const { return m_order; }
    // The controls in declaration order (those in the order only).
    std::vector<CUDRControl*> OrderedControls();
    std::vector<const CUDRControl*> OrderedControls() const;
    size_t GetControlCount() const { return m_controls.size(); }

    const CStr& GetSetId() const { return m_setId; }
    void SetSetId(const CStr& id) { m_setId = id; }

    // The report header's properties.
    CStr GetReportTitle() const;
    bool GetShowTitle() const;
    // The picture file: the value when that file exists, else the program folder and the value.
    CStr GetBitmapFile(const CStr& programFolder) const;
    bool GetShowBitmap() const;
    double GetBitmapWidth() const;
    double GetBitmapHeight() const;

private:
    uint32_t Take(uint32_t& counter) { return counter++; }
    const CUDRControl* FindOfKind(const CStr& identifier, int32_t kind) const;

    uint32_t m_nextButton = kFirstButton;
    uint32_t m_nextEdit = kFirstEdit;
    uint32_t m_nextNumericLabel = kFirstNumericLabel;
    uint32_t m_nextStatic = kFirstStatic;
    uint32_t m_nextModelEditor = kFirstModelEditor;
    uint32_t m_nextCheckBox = kFirstCheckBox;
    uint32_t m_nextListBox = kFirstListBox;
    std::vector<CStr> m_order;
    std::vector<std::unique_ptr<CUDRControl>> m_controls;
    CStr m_setId;
};

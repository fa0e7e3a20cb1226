// The list of quantities adsorbed at which the heat-of-adsorption report forms its isosteres: a
// one-column grid with row commands, a fill of evenly spaced quantities over a range, and ".QNT"
// files to keep a list and take it again. Quantities are held in the base unit of the quantity
// adsorbed and shown in the analyst's unit.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop/reporttypes/isotherm/hoa_list_file.h"

class QLabel;
class QLineEdit;
class QTableWidget;

// The range dialog: first and last quantity (the first not above the last) and the number of
// points (2 to 1000). OK is refused while a field holds an error.
class CHOAVolumeRangeEditor : public QDialog {
public:
    enum EControl { kFirst = 170, kLast = 171, kPoints = 172, kFirstUnits = 173, kLastUnits = 174 };

    CHOAVolumeRangeEditor(QWidget* parent, double first, double last, uint16_t points);
    QLineEdit* Field(int id) const;
    bool IsInError(int id) const { return m_errors.count(id) != 0; }
    double GetFirst() const { return m_first; }
    double GetLast() const { return m_last; }
    uint16_t GetPoints() const { return m_points; }
    void accept() override;

private:
    // Reads the three fields and marks those in error; true when all hold.
    bool TakeFields();
    QLineEdit* m_fields[3] = {};
    std::set<int> m_errors;
    double m_first, m_last;
    uint16_t m_points;
};

// The list dialog over the editor's quantity table. OK is refused (with a message) while a
// quantity is in error; Cancel puts the list back as it was when the dialog opened.
class CHOAVolumeEditor : public QDialog {
public:
    enum EControl {
        kGrid = 150,
        kFillRange = 151,
        kExport = 152,
        kImport = 153,
        kAppend = 2160,
        kInsert = 2162,
        kClear = 2163,
        kDelete = 2164,
    };
    // Asks for a ".QNT" file to write (save) or to read; empty when cancelled.
    using FileChooser = std::function<std::string(QWidget*, bool save)>;
    // Runs the range dialog with the values given; false when cancelled, else the values taken.
    using RangeRunner = std::function<bool(QWidget*, double& first, double& last, uint16_t& n)>;

    CHOAVolumeEditor(QWidget* parent, std::vector<double>& quantities);

    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetRangeRunner(RangeRunner runner) { m_rangeRunner = std::move(runner); }
    QWidget* Control(int id) const;
    QTableWidget* Grid() const { return m_grid; }
    bool HasErrors() const;

    void OnFillRange();
    bool OnExportQuantities();
    bool OnImportQuantities();
    void accept() override;
    void reject() override;

private:
    void FillGrid();
    void CommitTyped();
    void OnCellChanged(int row);
    void OnInsert();
    void OnDelete();
    void OnClear();
    void OnAppend();
    std::vector<double>& m_quantities;
    std::vector<double> m_starting;
    CHOAVolumeList m_list;
    QTableWidget* m_grid = nullptr;
    std::vector<std::pair<int, QWidget*>> m_controls;
    FileChooser m_chooser;
    RangeRunner m_rangeRunner;
    // The last range filled: a second fill starts from it.
    double m_rangeFirst = CHOAVolumeList::kDefault;
    double m_rangeLast = CHOAVolumeList::kDefault;
    uint16_t m_rangePoints = 10;
    bool m_filling = false;
};

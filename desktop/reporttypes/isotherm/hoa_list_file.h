// The text form of the heat-of-adsorption editor's content: ".HOA" list files the analyst saves
// and loads, and the state file "hoastate" beside the program that keeps the editor's content
// between uses. One value or text per line, CR LF line ends. Also the quantity list's rules and
// its own ".QNT" files, which keep the quantities alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SHOAListState {
    struct SSample {
        std::string path;
        double bathTemperatureK = 77.3;
        std::string flags;  // "1" used, "0" not, one per quantity
    };
    std::vector<double> quantities;
    std::vector<SSample> samples;
    int16_t titleFlag = 1;
    std::string title;
    int16_t logoFlag = 1;
    double logoWidth = 2.0, logoHeight = 0.25;
    std::string logoFile;
    std::array<int16_t, 3> sections{1, 1, 1};
    uint16_t copies = 1, kind = 0;
};

// The file's text; an empty title and logo name are written as the given defaults.
std::string WriteHOAList(const SHOAListState& state, const std::string& defaultTitle,
                         const std::string& defaultLogo);
// Reads the text into the state; false when it ends early or a value does not read (what was
// read before stays). A count larger than the lines present is damage, not a list.
bool ReadHOAList(const std::string& text, SHOAListState& state);

// The rules of the quantity list: at least one quantity (the default when nothing else), at most
// 1000, and a quantity kept only where it lies strictly between its neighbours.
class CHOAVolumeList {
public:
    static constexpr size_t kMaxCount = 1000;
    static constexpr double kDefault = 0.0001;
    static constexpr double kMaximum = 10000;

    explicit CHOAVolumeList(std::vector<double>& values) : m_values(values) {}

    // Quantity n; the default quantity when n is out of range.
    double GetQuantity(size_t n) const;
    size_t GetCount() const { return m_values.size(); }
    // Whether two quantities show the same edit text in the analyst's unit.
    static bool SameText(double a, double b);
    // What the quantity type stores of a value (a value that shows as in range is clamped to it).
    static double Stored(double value);
    // Whether the list can hold the value as the type stores it: from 0 up to, not including,
    // the type's maximum.
    static bool Holds(double value);
    // The list emptied to the single default quantity.
    void ResetToDefault();
    // A quantity halfway to the one above before row a; refused at the list's limit and before
    // a quantity that shows as the default.
    bool InsertRow(size_t a);
    // Removes quantity a; the last one goes only as a reset (and reports no change).
    bool DeleteRow(size_t a);
    // A quantity one step beyond the last (twice the only one).
    bool AppendRow();
    // n evenly spaced quantities from first to last, each put in order where no quantity shows
    // the same; a list that holds only the default quantity is emptied first.
    void FillRange(double first, double last, unsigned n);
    // Puts a value after the quantities not greater than it; refused at the list's limit.
    bool InsertSorted(double value);
    // Whether quantity n breaks the list's order or range: it must lie strictly above the one
    // before (or -1) and strictly below the one after (or the type's maximum).
    bool IsInError(size_t n) const;

private:
    std::vector<double>& m_values;
};

// A ".QNT" file: every quantity in base units on a line of its own, with the digits that read
// back the same quantity.
std::string WriteHOAQuantityFile(const std::vector<double>& quantities);
// Takes the white-space separated numbers of a ".QNT" file into the list, in order, until the
// end or a token that is not a number. False when it stopped at a number the list cannot hold
// (the quantities before it stay).
bool ReadHOAQuantityFile(const std::string& text, CHOAVolumeList& list);

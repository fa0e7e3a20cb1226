// The choice of surface area with which a sample's adsorption isotherm is saved as a thickness
// curve (relative pressure and statistical thickness per line), and the writing of that file.
// The dialog shows and forwards; the rules are here.
#pragma once

#include <functional>
#include <string>

#include "desktop/report/gas_ads_data.h"

class SurfaceAreaSelector {
public:
    enum EAreaType : int32_t { kBet = 0, kLangmuir = 1, kEntered = 2 };
    enum EControl { kRadioBet = 100, kRadioLangmuir = 101, kRadioEntered = 102 };

    SurfaceAreaSelector(double betArea, double langmuirArea, double enteredArea);
    // The areas of the sample's own BET and Langmuir report types for the data set, through
    // the area source the report types register (0, not offered, without one).
    static SurfaceAreaSelector ForDataSet(const GAD& dataSet, double enteredArea);

    // The surface area (m2/g) that the sample's report type of the code computes for the data
    // set; the report types register it at start-up, as this library cannot see them.
    using AreaSource = std::function<double(uint16_t code, const GAD& dataSet)>;
    static void SetAreaSource(AreaSource source);

    // Enabled state of controls 100-108 under the current choice.
    bool IsControlEnabled(int id) const;
    // Text of 103 or 104: the area, or "--" when it is not available.
    std::string AreaText(int id) const;
    double ChosenArea() const;

    // Writes the file; false keeps the dialog open. A wrong sample state, a sample without
    // adsorption points, or a file that cannot be written warns and writes nothing usable.
    bool OnOK(uint16_t sampleState, const GAD& dataSet, const std::string& output,
              const std::function<void(const CStr&)>& warn) const;

    double betArea;
    double langmuirArea;
    double enteredArea;
    bool betAvailable;
    bool langmuirAvailable;
    EAreaType areaType;
};

enum ESurfaceAreaMessage : unsigned { kMsgThicknessNoData = 7361, kMsgThicknessWriteFailed = 2203 };

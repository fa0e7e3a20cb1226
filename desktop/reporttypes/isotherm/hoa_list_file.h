// The text form of the heat-of-adsorption editor's content: ".HOA" list files the analyst saves
// and loads, and the state file "hoastate" beside the program that keeps the editor's content
// between uses. One value or text per line, CR LF line ends.
#pragma once

#include <array>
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

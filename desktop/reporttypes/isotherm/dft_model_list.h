// The program-wide list of DFT models: one entry per readable model file (".DF2", ".DF3" and
// extensions that begin so) of the models folder beside the program, read once at start-up. The
// DFT report types find the file of their model specification here.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "desktop/calc/dft_model.h"

struct SDFTModelEntry {
    qvx::SDFTModelHeader header;  // the identity from the file's header, with its path
    int kind = 0;                 // 1 a ".DF2" file, 2 a ".DF3" file
};

class CDFTModelList {
public:
    static CDFTModelList& GetInstance();

    // Appends every model file of the folder whose header reads; false when a model file could
    // not be read (the others are still listed).
    bool Load(const std::string& folder);
    // The folder "models" beside the program; false (the list unchanged) when it does not exist.
    bool LoadFromProgramFolder(const std::string& programFolder);
    // Whether a file name's extension marks a model file, and of which kind (0 none).
    static int KindOfFile(const std::string& fileName);

    // The first model of the same kind (category, type, geometry) and name (case ignored), or -1.
    int IndexOf(const qvx::SDFTModelHeader& header) const;
    std::vector<SDFTModelEntry> GetModels() const;
    size_t GetCount() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<SDFTModelEntry> m_models;
};

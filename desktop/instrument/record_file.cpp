/*
 * Loads one record from its file, and saves it by building a second file that then takes the old
 * one's place. Loading that fails resets the record; saving that fails leaves the old file as it
 * was.
 */
#include "desktop/instrument/record_file.h"

#include <filesystem>

#include "desktop/records/subset_file.h"

bool LoadRecordFile(const std::string& file, CFileMMI& record) {
    std::error_code ec;
    bool ok = false;
    if (!file.empty() && std::filesystem::exists(file, ec)) {
        Hub plain;
        CSubsetFile subsets(&plain, CFileSpec(CStr::FromUtf8(file)), SHubKey{},
                            kOpenReadOnlyShared);
        ok = subsets.IsOpen() && subsets.HasSubset(record.GetSubsetId()) &&
             subsets.ReadSubset(&record, false) != 0;
    }
    if (!ok) record.SetDefaults();
    return ok;
}

bool SaveRecordFile(const std::string& file, CFileMMI& record) {
    if (file.empty()) return false;
    const std::string fresh = file + ".new";
    std::error_code ec;
    // A leftover of an interrupted save must go first, or kOpenOrCreate would open it instead of
    // starting anew.
    std::filesystem::remove(fresh, ec);
    bool ok = false;
    {
        // This block ends before the rename, so the subset file object is already destroyed when
        // its file changes name.
        Hub plain;
        CSubsetFile subsets(&plain, CFileSpec(CStr::FromUtf8(fresh)), SHubKey{}, kOpenOrCreate);
        if (subsets.IsOpen() && !subsets.IsReadOnly()) {
            ok = subsets.WriteSubset(&record) != 0;
            subsets.Commit();
            // Flush stands first so that it runs even after a failed write.
            ok = subsets.Flush() && ok;
        }
    }
    if (ok) {
        std::filesystem::rename(fresh, file, ec);
        ok = !ec;
    }
    if (!ok) std::filesystem::remove(fresh, ec);
    return ok;
}

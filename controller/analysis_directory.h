// The controller's folders on the board: a module's data, web-page, setup and status folders as
// directory objects that create themselves, list their files, find the newest, make a file name
// not yet taken and prune old files; and the free helpers beneath them.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Names that the data folder keeps whatever the clean-up: the module's calibration files.
const std::set<std::string>& CalibrationFileNames();

// The plain files of `dir` (a folder path ending in "/") that are not named in `spare`, newest
// modification first (equal times by name, so that the order is the same on every call).
std::vector<std::string> DataFileListing(const std::string& dir,
                                         const std::set<std::string>& spare);

// Deletes every file of the listing after the first `keep` (a negative keep means 5; 0 deletes
// them all).
void DeleteOldFiles(const std::string& dir, int keep, const std::set<std::string>& spare);

// One listed file: its name and its modification time (seconds). Entries order by their time,
// earlier first.
struct SDirectoryEntry {
    std::string sName;
    int32_t lModified = 0;
    bool operator<(const SDirectoryEntry& other) const { return lModified < other.lModified; }
};

// A directory open for reading, closed when the object ends (also when a listing is cut short by
// an exception). Without a handle when the directory cannot be opened.
class CDirectoryResource {
public:
    explicit CDirectoryResource(const std::string& path);
    ~CDirectoryResource();
    CDirectoryResource(const CDirectoryResource&) = delete;
    CDirectoryResource& operator=(const CDirectoryResource&) = delete;

    const std::string& Path() const { return m_sPath; }
    DIR* Handle() const { return m_pDir; }

private:
    std::string m_sPath;
    DIR* m_pDir;
};

// True for the two calibration files a data folder keeps through every clean-up.
bool IsCalibrationFile(const SDirectoryEntry& entry);

class CDirectory {
public:
    // `path` is a board path (under the controller's root); the folder and every missing
    // ancestor are created.
    explicit CDirectory(const std::string& path);

    const std::string& Path() const { return m_sPath; }
    // The folder, "/" and the name without its outer blanks.
    std::string PathTo(const std::string& name) const;
    // An entry of that name that is not a folder (a link counts, unfollowed).
    bool FileExists(const std::string& name) const;
    // The path of a file not there yet: the name without its outer blanks ("untitled" when
    // empty) and the folder's extension, "-2", "-3" ... before the extension while taken. The
    // name stays a file of this folder: a '/' or control character becomes '-', a leading '.'
    // becomes '_'.
    std::string MakeUniqueFilePath(const std::string& name) const;
    // Every entry but "." and "..", in the order the system gives them; an entry whose status
    // cannot be read is left out.
    std::vector<SDirectoryEntry> GetListing() const;
    // The n-th most recently modified entry (0 the newest, calibration files included); empty
    // when there is none.
    std::string RecentFilePath(int n) const;

protected:
    std::string m_sPath;
    std::string m_sExtension;
};

class CAnalysisDirectory : public CDirectory {
public:
    using CDirectory::CDirectory;
    virtual ~CAnalysisDirectory() = default;
    virtual std::string OffsetCalibrationFilePath() const;
    virtual std::string SlopeCalibrationFilePath() const;
    // The listing without the calibration files.
    std::vector<SDirectoryEntry> GetDataFileListing() const;
    // Removes all but the `keep` newest data files (a negative keep means 5).
    void DeleteOldFiles(int keep) const;
};

// "/var/opt/lib/" M "/data/" S: a module's collected data sets.
class CDataDirectory : public CAnalysisDirectory {
public:
    CDataDirectory(const std::string& model, const std::string& serial);
};

// "/var/www/" S: a module's report pages (".html"); the model text is not used.
class CHTMLDirectory : public CAnalysisDirectory {
public:
    CHTMLDirectory(const std::string& model, const std::string& serial);
    std::string OffsetCalibrationFilePath() const override;
    std::string SlopeCalibrationFilePath() const override;
};

// "/var/opt/lib/" M "/setup" and the module's setup file name; the common settings file.
class CSetupDirectory : public CDirectory {
public:
    CSetupDirectory(const std::string& model, const std::string& name);
    const std::string& FileName() const { return m_sFileName; }
    std::string CommonSettingsFilePath() const;
    bool CommonSettingsFileExists() const;

private:
    std::string m_sFileName;
};

// "/var/opt/lib/" M "/status" and the module's run status file name.
class CStatusDirectory : public CDirectory {
public:
    CStatusDirectory(const std::string& model, const std::string& name);
    const std::string& FileName() const { return m_sFileName; }

private:
    std::string m_sFileName;
};

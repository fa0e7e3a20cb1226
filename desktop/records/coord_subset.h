// The base of every document: a record that lives as one subset of a subset file and is a member
// of the hub of open files. A root subset holds the open file; its parts are child subsets that
// reach the file through their root. Also the registry of document types that decides which kind
// of document a file is opened as.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "desktop/core/str.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_file.h"

class CFileManager;

class CCoordSubset : public CFileMMI {
public:
    // A child subset of the parent.
    explicit CCoordSubset(CCoordSubset* parent);
    // A root subset on the hub with no file.
    static constexpr struct SOnHub {
    } kOnHub{};
    CCoordSubset(Hub* hub, SOnHub);
    // A root subset for a file: asks the file manager for it (opens or shares it).
    CCoordSubset(Hub* hub, const CFileSpec& fileSpec, int32_t mode, bool useCache);
    ~CCoordSubset() override;

    // Hub member.
    void OnHubNotify(const SHubKey&, CBaseRequest&) override {}
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;

    virtual int32_t ReportFileError();
    virtual uint16_t Open(const CFileSpec& fileSpec, int32_t mode);
    virtual uint16_t Create(const CFileSpec& fileSpec) { return CreateFile(fileSpec, true); }
    virtual uint16_t SaveAs(const CFileSpec& fileSpec, int32_t mode);
    virtual uint16_t Flush();
    virtual void OnFileAttached(CSubsetFile*) {}
    virtual uint16_t LoadFromFile(CSubsetFile* file);
    virtual uint16_t SaveToFile(CSubsetFile* file);
    virtual int32_t EditDialog(void* /*parent*/) { return 0; }
    virtual void* OpenEditor();
    virtual int32_t Edit(void* parent) { return EditDialog(parent); }
    virtual int32_t GetOutputCount() const { return 0; }
    virtual CStr GetOutputName(int32_t) const { return CStr(); }
    virtual int32_t Reserved(int32_t, int32_t) { return 0; }
    virtual void OnContainerCode(void* /*window*/, int32_t /*code*/) {}
    virtual CStr GetDescription() const { return m_description; }
    virtual void SetDescription(const CStr& text) { m_description = text; }
    virtual bool ImportFile(const CFileSpec&) { return false; }
    virtual void RegisterFileTypes() {}

    // Record side: editable in modes 4, 9 and 10.
    bool IsEditable() const override;

    uint16_t CreateFile(const CFileSpec& fileSpec, bool clear);
    CCoordSubset* GetRoot();
    const CCoordSubset* GetRoot() const;
    CSubsetFile* GetRootFile() const;
    SHubKey GetFileKey() const;
    CFileSpec GetFileSpec() const;
    int32_t GetAccessMode() const;
    int32_t GetFileError() const;
    CStr GetFileFamily() const;
    const CSubsetOptions& GetOptionFlags() const;
    bool IsOpen() const { return m_open != 0; }
    // The subset's data could not be read from its file: it is at its defaults and is not
    // saved over the file.
    bool IsDamaged() const { return m_damaged; }
    CCoordSubset* FindChild(uint16_t id) const;
    bool IsDefaultDocument() const;
    bool IsCompatibleType(uint16_t id) const;
    bool HasFileType(const CFileSpec& fileSpec) const;
    const std::set<std::pair<int32_t, CStr>>& GetFileTypeSet() const { return m_fileTypes; }
    void SetOptionFlags(const CStr& familyName);
    void LoadOptionFlags();
    const SHubKey& GetOwnKey() const { return m_ownKey; }
    CCoordSubset* GetParent() const { return m_parent; }
    void AddFileType(int32_t type, const CStr& pattern) { m_fileTypes.insert({type, pattern}); }

    // Whether the program's main window is the main frame (HasFileType answers false otherwise).
    static void SetMainFrameCheck(std::function<bool()> check);
    // Opens the MDI container of a document (the form framework registers it).
    static void SetEditorOpener(std::function<void*(CCoordSubset&)> opener);

protected:
    // Derived kinds call one of these at the end of their constructor.
    void Initialize();
    void Attach();

    uint8_t m_flagByte = 0;

private:
    CFileManager* Manager() const;
    void Bind(bool reopenAndRead);
    uint16_t ReadFrom(CSubsetFile* file);

    uint16_t m_open = 0;
    bool m_damaged = false;
    CCoordSubset* m_parent = nullptr;
    CSubsetFile* m_file = nullptr;
    SHubKey m_ownKey;
    CStr m_description;
    CFileSpec m_spec;
    std::set<CCoordSubset*> m_children;
    std::set<std::pair<int32_t, CStr>> m_fileTypes;
    CSubsetOptionsPtr m_optionFlags;
};

// The document-type registry.
using SubsetDocFactory = std::function<CCoordSubset*(const CFileSpec& fileSpec, int32_t value)>;
void RegisterSubsetDocType(uint16_t id, SubsetDocFactory factory, int32_t rank);
CCoordSubset* OpenSubsetDocument(const CFileSpec& fileSpec, int32_t value, bool flag);
CCoordSubset* CreateSubsetDocument(uint16_t id, const CFileSpec& fileSpec, int32_t value,
                                   bool flag);
// Empties the registry (tests).
void ClearSubsetDocTypes();

// The program's file manager, through which the registry opens files (set by the file subsystem).
void SetProgramFileManager(CFileManager* manager);
CFileManager* GetProgramFileManager();

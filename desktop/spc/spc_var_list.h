// The stored list of process-control variables (subset 575 of its own file, "SPC_DATA.dat" for
// the program's list) and the combo box that offers its entries.
#pragma once

#include <cstdint>
#include <memory>

#include "desktop/records/coord_subset.h"
#include "desktop/spc/spc_variable.h"
#include "desktop/ui/list_fields.h"

class QWidget;
class CSPCVarComboBox;

class CBaseSPCVarList : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 575;

    // The list of a file, opened on the hub for exclusive use (the file is made on the first
    // write when it does not exist).
    CBaseSPCVarList(Hub* hub, const CFileSpec& fileSpec, std::unique_ptr<CSPCVarTable> table);
    ~CBaseSPCVarList() override;

    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override;
    uint16_t GetSubsetId() const override { return kSubsetId; }
    int32_t EditDialog(void*) override { return 0; }
    virtual std::unique_ptr<CBaseSPCVarList> Clone() const;
    // 1 when the user confirmed the options dialog, 0 when cancelled or nothing to edit.
    virtual uint16_t EditOptions(QWidget* /*parent*/) { return 0; }
    virtual CStr GetTitle() const { return CStr(); }
    virtual std::unique_ptr<CBaseSPCVariable> NewVariable() const;

    void SetDefaults() override { ResetToNone(); }
    uint8_t GetVersion() const override { return 1; }
    uint16_t CanReadVersion(uint8_t) const override { return 0; }
    uint32_t GetDataSize() const override { return 1 + m_table->GetDataSize(); }
    uint16_t ReadData(CInStream& in) override { return m_table->Read(in); }
    uint16_t WriteData(COutStream& out) const override { return m_table->Write(out); }

    uint16_t GetCount() const { return static_cast<uint16_t>(m_table->GetCount()); }
    // The entry, or a no-variable entry when i is out of range or the slot is empty.
    const CBaseSPCVariable& GetVariable(uint16_t i) const;
    int FindByType(int16_t code) const;
    void ResetToNone();
    void AddVariable(const CBaseSPCVariable& variable);
    CSPCVarComboBox* CreateComboBox(unsigned controlId, uint32_t* selection);
    const CSPCVarTable& GetTable() const { return *m_table; }

protected:
    // A copy on the same hub without a file.
    CBaseSPCVarList(Hub* hub, std::unique_ptr<CSPCVarTable> table);

    std::unique_ptr<CSPCVarTable> m_table;
};

class CGasLibSPCVarList : public CBaseSPCVarList {
public:
    CGasLibSPCVarList(Hub* hub, const CFileSpec& fileSpec);

    std::unique_ptr<CBaseSPCVarList> Clone() const override;
    uint16_t EditOptions(QWidget* parent) override;
    CStr GetTitle() const override { return CStr::CStrFromResource(kTextListTitle); }
    std::unique_ptr<CBaseSPCVariable> NewVariable() const override;

private:
    explicit CGasLibSPCVarList(Hub* hub);
};

// One item per list entry, in list order; committing stores the selected index.
class CSPCVarComboBox : public CMMComboBoxTypedField<uint32_t> {
public:
    CSPCVarComboBox(unsigned controlId, const CBaseSPCVarList& list, uint32_t* selection);
    void Fill();

private:
    const CBaseSPCVarList& m_list;
    uint32_t* m_selection;
};

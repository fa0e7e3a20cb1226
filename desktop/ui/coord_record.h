#pragma once
// A document of the record store shown in a container: a thin view of a CCoordSubset. The
// document answers for its file, family and outputs; the forms are the document kind's own, so
// the caller hands them in.
#include <QString>
#include <functional>

#include "desktop/records/coord_subset.h"
#include "desktop/ui/container.h"

class CCoordSubsetRecord : public IContainerRecord {
public:
    using FormMaker = std::function<bool(CCoordSubset&, CContainer*)>;
    // Does not own the document; `edit` constructs the editor views of the main form.
    CCoordSubsetRecord(CCoordSubset& document, FormMaker edit, FormMaker editDialog = nullptr);

    CCoordSubset& Document() { return m_doc; }

    CDataContainer* Data() override { return &m_doc; }
    int GetSubsetId() const override { return m_doc.GetSubsetId(); }
    QString GetFilePath() const override;
    bool IsDefaultDocument() const override { return m_doc.IsDefaultDocument(); }
    int GetExtraFormCount() override { return m_doc.GetOutputCount(); }
    QString GetExtraFormName(int index) override;
    bool Edit(CContainer* container) override;
    bool EditDialog(CContainer* container) override;
    // Writes the document into its own file and flushes it.
    bool Create() override;
    // Reads the document back from its file.
    bool Reopen() override;
    QString GetFamily() const override;
    QString GetFirstFamily() const override;
    void SetFamily(const QString& family) override;
    void SetFirstFamily(const QString& family) override;
    // The program's own family: the first name of the document's file manager.
    QString ProgramFamily() const override;
    bool BelongsToPlatformFamily() const override;

private:
    QString Attribute(uint16_t number) const;
    void SetAttribute(uint16_t number, const QString& text);

    CCoordSubset& m_doc;
    FormMaker m_edit, m_editDialog;
};

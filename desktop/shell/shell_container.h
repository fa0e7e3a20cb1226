// The documents the main frame opens are edited in record containers: the container owns the
// record below, which holds the document (owned, or lent by its keeper) and the forms its kind
// shows.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "desktop/ui/container.h"

class CCoordSubset;
class CRecordDocument;
class CShellDocument;

// The forms of a record of the store in a container. The program registers one maker for its
// kinds (a sample's simple, full and extra forms; the other kinds' own editors); without one, or
// when it answers null, the container shows the plain form naming the file.
using ContainerFormsMaker = std::function<std::unique_ptr<IContainerRecord>(CCoordSubset& record)>;
void SetContainerFormsMaker(ContainerFormsMaker maker);

class CShellContainerRecord : public IContainerRecord {
public:
    explicit CShellContainerRecord(std::unique_ptr<CRecordDocument> document);
    ~CShellContainerRecord() override;
    CShellContainerRecord(const CShellContainerRecord&) = delete;
    CShellContainerRecord& operator=(const CShellContainerRecord&) = delete;

    CRecordDocument& Document() { return *m_document; }
    // Gives the record up, its forms first (the container has closed its views).
    void DropRecord();

    CDataContainer* Data() override;
    int GetSubsetId() const override;
    QString GetFilePath() const override;
    bool IsSample() const override;
    bool IsDefaultDocument() const override;
    bool MatchesStateFilter() const override;
    bool IsUserReportType() const override;
    bool BelongsToPlatformFamily() const override;
    int GetExtraFormCount() override;
    QString GetExtraFormName(int index) override;
    bool Edit(CContainer* container) override;
    bool EditDialog(CContainer* container) override;
    bool OpenExtraForm(CContainer* container, int index) override;
    // Writes the document into its own file (a state mark made on opening goes with it).
    bool Create() override;
    bool Reopen() override;
    QString GetFamily() const override;
    QString GetFirstFamily() const override;
    void SetFamily(const QString& family) override;
    void SetFirstFamily(const QString& family) override;
    QString ProgramFamily() const override;
    void SetOpenInContainer(bool open) override;
    void OnStateNotice(CContainer* container, int code) override;
    SChangeNode Describe() override;
    void AddLogEntry(const QString& text) override;
    QString UnreadNotice() const override;
    QString UnreadTitleMark() const override;

private:
    std::unique_ptr<CRecordDocument> m_document;
    std::unique_ptr<IContainerRecord> m_forms;
};

// The shell document a container shows; null when it shows another record (a wizard's, a
// library's page) or none.
CShellDocument* ShellDocumentOf(const CContainer* container);
// The record of the store a container edits, whoever opened it; null when none.
CCoordSubset* StoreRecordOf(const CContainer* container);

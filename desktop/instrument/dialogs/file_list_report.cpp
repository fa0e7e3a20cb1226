/*
 * Turns a list of file paths into a tabular report model and passes it to the delivery that the
 * log view holds. Build makes the title, the page header and one row per path, reading time stamps
 * and attributes from the file manager's cache; the constructor wraps it with a wait cursor and
 * settles the target path. What counts as a document and how its state is named comes from rules
 * kept once for the whole program, so SetDocumentRules has to run before a report that should show
 * states.
 */
#include "desktop/instrument/dialogs/file_list_report.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "desktop/core/datetime.h"
#include "desktop/instrument/dialogs/inst_log_view.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"

namespace {

// A function-local static is built on first use, so the rules can be registered at any point of
// the start-up. Until then both functions are empty, and Build tests each before calling it.
CFileListReport::SDocumentRules& Rules() {
    static CFileListReport::SDocumentRules rules;
    return rules;
}

// The wait cursor for as long as the report is made, whichever way the function is left.
class CWaitCursor {
public:
    // Override cursors stack in Qt, so each set needs exactly one restore. The qApp test lets a
    // report be built without an application object.
    CWaitCursor() {
        if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor() {
        if (qApp) QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and take off an override that someone else had
    // set.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

CFileManager* ProgramFileManager() {
    CFileSubsystem* files = GetFileSubsystem();
    return files ? &files->GetFileManager() : nullptr;
}

}  // namespace

void CFileListReport::SetDocumentRules(SDocumentRules rules) {
    Rules() = std::move(rules);
}

// The empty result for an empty list is what the constructor tests before it replaces a wildcard.
CFileSpec CFileListReport::DefaultFile(const std::vector<CStr>& files) {
    CFileSpec fileSpec;
    if (files.empty()) return fileSpec;
    const CFileSpec first(files.front());
    fileSpec.SetDirectory(first.GetDirectory());
    fileSpec.SetFileName(CStr(u"List"));
    return fileSpec;
}

std::unique_ptr<CReportModel> CFileListReport::Build(const CStr& title,
                                                     const std::vector<CStr>& files,
                                                     CFileManager* fileManager) {
    // The result can still be null when the program has no file subsystem. The rows then carry
    // only number and name, and the state column is hidden.
    if (!fileManager) fileManager = ProgramFileManager();
    auto model = std::make_unique<CReportModel>();
    const CStr docTitle = CStr::CStrFromResource(kMsgFileListTitle);
    model->SetTitle(docTitle);
    CReportTypeData* section = model->AddReportType(docTitle);
    if (CReportHeaderData* header = section->AddHeader()) {
        header->SetTitle(title);
        header->SetProgramText(CStr::FromQString(QApplication::applicationName()));
        header->AddInfoCell(0, CStr(LoadFormat(kMsgLogPage) % 1));
    }
    // The right edge is the left margin plus all widths: 75 + 700 = 775.
    int32_t right = kLeft;
    for (int32_t w : kWidths) right += w;
    CTabularTableBuilder table(section, 6, docTitle, kLeft, right, *model);
    const unsigned titles[6] = {kMsgFileListNumber, kMsgFileListName,        kMsgFileListDate,
                                kMsgFileListTime,   kMsgFileListDescription, kMsgFileListState};
    const bool rightAligned[6] = {true, false, true, true, false, false};
    STableColumnInfo* columns[6] = {};
    for (uint16_t c = 0; c < 6; ++c) {
        columns[c] = table.AddColumn(c, CStr::CStrFromResource(titles[c]));
        if (!columns[c]) continue;
        columns[c]->m_width = kWidths[c];
        columns[c]->SetAlignment(rightAligned[c] ? STableColumnInfo::kAlignRight
                                                 : STableColumnInfo::kAlignLeft);
    }

    const SDocumentRules& rules = Rules();
    bool anyDocument = false;
    int row = 0;
    for (const CStr& path : files) {
        const CFileSpec fileSpec(path);
        CStr date, time, description, state;
        if (fileManager) {
            const SFAttrCacheEntry& entry = fileManager->GetCachedEntry(fileSpec);
            // A file the cache does not know has no time stamp; its row is still listed.
            if (!entry.m_fileName.IsEmpty()) {
                CDateTime stamp;
                stamp.SetTime(entry.m_lastWriteTime);
                date = stamp.GetDateText();
                time = stamp.GetTimeText();
            }
            description = fileManager->GetCachedAttribute(fileSpec, 4);
            if (rules.isDocument && rules.isDocument(path)) {
                anyDocument = true;
                bool number = false;
                // An attribute that is not a number counts as state 0, so a document still gets a
                // state name.
                const int value =
                    fileManager->GetCachedAttribute(fileSpec, 3).ToQString().toInt(&number);
                if (rules.stateName) state = rules.stateName(number ? value : 0);
            }
        }
        table.AddText(0, CStr::FromQString(QString::number(++row)));
        table.AddText(1, fileSpec.GetFileName());
        table.AddText(2, date);
        table.AddText(3, time);
        table.AddText(4, description);
        table.AddText(5, state);
    }
    // Without a document among the files the state column goes, and its room is shared by the
    // name and the description.
    if (!anyDocument && columns[5]) {
        columns[5]->m_flags =
            static_cast<uint8_t>(columns[5]->m_flags & ~STableColumnInfo::kVisible);
        // Half goes to the name and the remainder to the description, so the table's total width
        // stays the same: of 100, each gets 50 and grows from 200 to 250.
        const int32_t half = kWidths[5] / 2;
        if (columns[1]) columns[1]->m_width += half;
        if (columns[4]) columns[4]->m_width += kWidths[5] - half;
    }
    return model;
}

CFileListReport::CFileListReport(const CStr& title, const std::vector<CStr>& files,
                                 const CReportDest& dest, CFileManager* fileManager) {
    CWaitCursor wait;
    auto model = Build(title, files, fileManager);
    const auto& deliver = CInstLogView::GetReportDelivery();
    // Without a delivery the finished model is simply dropped.
    if (!deliver) return;
    // The report's own file, "List", takes the place of a wildcard in the destination's name.
    CReportDest target = dest;
    const std::u16string path = dest.GetFile().GetFullPath().Text();
    const CFileSpec listFile = DefaultFile(files);
    const size_t star = path.find(u'*');
    if (star != std::u16string::npos && !listFile.IsEmpty())
        target.SetFilePath(CStr(path.substr(0, star) + listFile.GetFileName().Text()));
    deliver(std::move(model), target);
}

// Save As of records: under a new name, as another registered type (the record itself or one of
// its parts), or through the record's own export to an additional output type.
#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>
#include <algorithm>
#include <set>

#include "desktop/core/log.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/file_type.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/ui_env.h"

namespace {
constexpr uint16_t kMethodSubsetId = 338;

QString PathExt(const QString& path) {
    const int dot = path.lastIndexOf('.');
    const int slash = path.lastIndexOf('/');
    return dot <= slash ? QString() : path.mid(dot + 1).toUpper();
}

QString FileName(const CStr& path) {
    return QFileInfo(path.ToQString()).fileName();
}

// The sample's ID (its first description) when the user changed it from the one its settings
// generate; empty otherwise. Characters a file name cannot hold become "-".
QString TypedSampleId(const NewSampleIDControl& ids, CContainer* active) {
    auto* record = active ? dynamic_cast<CShellContainerRecord*>(active->GetRecord()) : nullptr;
    auto* sample = record ? dynamic_cast<CGasAdsSample*>(record->Document().Record()) : nullptr;
    const auto* info =
        sample ? dynamic_cast<const CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation))
               : nullptr;
    if (info == nullptr) {
        return {};
    }
    QString id = info->GetDescription(1).ToQString().trimmed();
    if (id.isEmpty() || id.contains(QLatin1Char('$')) || id == ids.FillIdTemplate().ToQString()) {
        return {};
    }
    for (QChar& c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) {
            c = QLatin1Char('-');
        }
    }
    return id;
}

// The name template with its "$" (or, without one, after a blank) taken by the ID.
QString NameFromTemplate(QString nameTemplate, const QString& id) {
    if (nameTemplate.isEmpty()) {
        nameTemplate = QStringLiteral("$");
    }
    if (!nameTemplate.contains(QLatin1Char('$'))) {
        nameTemplate += QStringLiteral(" $");
    }
    return nameTemplate.replace(QLatin1Char('$'), id).trimmed();
}

void Warn(int id, std::initializer_list<QString> args) {
    CLogMessage().ShowWarning(CStr::FromQString(UiFormat(id, args)));
}
}  // namespace

CMainFrameBase::SFoundType CMainFrameBase::FindFileTypeByExtension(
    const CStr& path, const CShellDocument* document) const {
    const QString ext = PathExt(path.ToQString());
    for (const auto& [id, type] : m_fileTypes) {
        if (ext.isEmpty() || PathExt(type.pattern.ToQString()) != ext) {
            continue;
        }
        if (document == nullptr || document->IsCompatibleType(id) || document->HasPart(id)) {
            return {id, true};
        }
    }
    return {0, false};
}

std::vector<int32_t> CMainFrameBase::CollectSaveAsTypes(const CShellDocument& document) const {
    std::set<int32_t> types;
    CFileTypeData table;
    for (const auto& [id, type] : m_fileTypes) {
        const bool compatible = document.IsCompatibleType(id);
        const bool part = document.HasPart(id);
        if (!compatible && !part) {
            continue;
        }
        types.insert(table.FindByPattern(type.pattern).type);
        if (id == document.GetSubsetId() && IsSampleNamedFile(document.GetFilePath())) {
            const auto own = document.GetOutputTypes(id);
            types.insert(own.begin(), own.end());
        }
        if (part) {
            const auto more = document.GetOutputTypes(id);
            types.insert(more.begin(), more.end());
        }
    }
    types.erase(0);  // a pattern the type table does not know
    return {types.begin(), types.end()};
}

const NewSampleIDControl* CMainFrameBase::NewSampleIdSettings() const {
    CContainer* active = GetActiveContainer();
    if (active == nullptr || !active->IsNewRecord()) {
        return nullptr;
    }
    auto* record = dynamic_cast<CShellContainerRecord*>(active->GetRecord());
    auto* sample = record ? dynamic_cast<CGasAdsSample*>(record->Document().Record()) : nullptr;
    return sample ? dynamic_cast<const NewSampleIDControl*>(sample->GetPart(kSubsetSampleIdControl))
                  : nullptr;
}

QString CMainFrameBase::ProposeSaveAsFile(CShellDocument& document) const {
    QFileInfo start(document.GetFilePath().ToQString());
    QString folder = start.path();
    QString stem = start.completeBaseName();
    QString ext;
    if (auto it = m_fileTypes.find(document.GetSubsetId()); it != m_fileTypes.end()) {
        ext = PathExt(it->second.pattern.ToQString());
    }
    if (ext.isEmpty()) {
        ext = start.suffix();
    }
    if (!IsSampleNamedFile(CStr::FromQString(start.fileName()))) {
        // Other kinds are proposed under their description (a file name of their own kept when
        // the record has none).
        const QString description = document.GetDescription().ToQString().trimmed();
        if (!description.isEmpty()) {
            stem = description;
        }
    } else if (const NewSampleIDControl* ids = NewSampleIdSettings()) {
        // A new sample is proposed under the name its ID makes, in the folder its method keeps
        // for new samples when it has one.
        const QString own = ids->Folder.ToQString();
        if (ids->OwnIdSettings != 0 && !own.isEmpty() && QFileInfo(own).isDir()) {
            folder = own;
        }
        QString made = ids->MakeName().ToQString().trimmed();
        // A sample whose ID the user typed over is named after that ID, through the same name
        // template, rather than after the number its settings would give the next sample.
        const QString typed = TypedSampleId(*ids, GetActiveContainer());
        if (!typed.isEmpty()) {
            made = NameFromTemplate(ids->NameTemplate.ToQString(), typed);
        }
        made = SampleFileStem(CStr::FromQString(made)).ToQString();
        if (!made.isEmpty()) {
            stem = made;
        }
        if (folder == m_documentFolder.ToQString() || folder.isEmpty() ||
            folder == QStringLiteral(".")) {
            // Not beside the program's own default sample in the home: in the sample folder.
            if (CFileSubsystem* files = GetFileSubsystem(); files && files->HasDirectoryInfo(1)) {
                const QString samples = files->GetDirectoryInfo(1).GetBrowseLocation().ToQString();
                if (!samples.isEmpty() && QFileInfo(samples).isDir()) {
                    folder = samples;
                }
            }
        }
    }
    if (folder.isEmpty() || folder == QStringLiteral(".")) {
        folder = m_documentFolder.ToQString();
    }
    return folder + QLatin1Char('/') + stem + QLatin1Char('.') + ext;
}

CStr CMainFrameBase::PromptSaveAsFile(CShellDocument& document) {
    CFileTypeData table;
    const QString proposed = ProposeSaveAsFile(document);
    QStringList filters;
    for (int32_t type : CollectSaveAsTypes(document)) {
        const SFileTypeInfo& info = table.FindByType(type);
        const QString pattern = QString::fromStdU16String(info.pattern);
        filters << QStringLiteral("%1 (%2)").arg(info.title >= 0 ? UiText(info.title) : pattern,
                                                 pattern);
    }
    const QStringList chosen = RunFileSelector(QStringLiteral("Save As"), filters, true, proposed);
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return CStr();
    }
    // A name typed without an extension got the chosen type's in the file dialog, before it was
    // checked and asked about: the name is taken as it came back.
    return CStr::FromQString(QFileInfo(chosen.front()).absoluteFilePath());
}

int CMainFrameBase::SaveContainerAs(CContainer* container, bool reopen) {
    auto* record =
        container ? dynamic_cast<CShellContainerRecord*>(container->GetRecord()) : nullptr;
    if (record == nullptr || !record->Document().IsOpen()) {
        return kSaveAsNothing;
    }
    if (container->Wnd()) {
        container->Wnd()->BringToTop();
    }
    CRecordDocument& document = record->Document();
    const uint16_t old = document.GetSubsetId();
    if (old == 0 || m_fileTypes.count(old) == 0) {
        return kSaveAsNothing;
    }
    const CStr previous = document.GetFilePath();
    const CStr target = PromptSaveAsFile(document);
    if (target.IsEmpty()) {
        return kSaveAsNothing;
    }
    if (const QString unread = record->UnreadNotice();
        !unread.isEmpty() && CFileSpec(target).IsEqual(CFileSpec(previous))) {
        // Its defaults would be written over what the file may still hold: the analyst is told
        // that, not that the file is in use.
        UiMessages().ShowWarning(kUnreadNoticeId, unread,
                                 container->Wnd() ? container->Wnd()->Outer() : nullptr);
        return kSaveAsNothing;
    }
    const QString name = FileName(target);
    if (IsOptionKeySet(kOptionAccountMode)) {
        // Without full rights only samples are saved; an unregistered extension finds no type and
        // is refused too.
        const SFoundType found = FindFileTypeByExtension(target, nullptr);
        if (CAccountInfo::Instance().GetAccountMode() != 1 && found.subsetId != kSubsetSample) {
            Warn(3661, {name, CAccountInfo::Instance().GetUserDisplayName()});
            return kSaveAsNothing;
        }
    }
    if (CFileManager* manager = GetProgramFileManager();
        manager && manager->IsDefaultFile(CFileSpec(target))) {
        Warn(1772, {name});
        return kSaveAsNothing;
    }
    const QString targetExt = PathExt(target.ToQString());
    CFileTypeData table;
    for (int32_t type : document.GetOutputTypes(old)) {
        if (PathExt(QString::fromStdU16String(table.FindByType(type).pattern)) == targetExt) {
            return document.ExportToFile(target) ? kSaveAsExport : kSaveAsNothing;
        }
    }
    const SFoundType found = FindFileTypeByExtension(target, &document);
    if (!found.found) {
        Warn(1406, {name});
        return kSaveAsNothing;
    }
    const bool asItself = document.IsCompatibleType(found.subsetId);
    if (!document.CreateAs(found.subsetId, target)) {
        Warn(CFileSpec(target).CanWrite(true) ? 1398 : 2647, {target.ToQString()});
        return kSaveAsNothing;
    }
    ForgetNewFileAttributes(target);
    // A file made for a new record is the user's once saved under its own name.
    const QString written = QFileInfo(target.ToQString()).absoluteFilePath();
    std::erase_if(m_provisionalFiles,
                  [&written](const auto& made) { return made.second == written; });
    if (CFileSpec(target).IsEqual(CFileSpec(previous))) {
        container->SetModified(false);
        container->NotifyObserversRefreshed();
        return kSaveAsSameFile;
    }
    if (asItself) {
        // The record was written whole: what the container shows is saved.
        container->SetModified(false);
        // What follows the file (an analysis port waiting for the sample it made) follows it to
        // its new name.
        if (!previous.IsEmpty()) NotifySampleFileRenamed(CFileSpec(previous), CFileSpec(target));
    }
    if (CFileManager* manager = GetProgramFileManager()) {
        // The family of the type the file now is; a part written to its own file is the new
        // container's to mark. The folder's listing knows the new file by that family at once.
        const CStr family = manager->GetFamilyName(found.subsetId);
        if (!family.IsEmpty()) {
            if (asItself) {
                document.CommitFamily(family);
            }
            manager->SetCachedAttribute(CFileSpec(target), kAttrFamily, family);
        }
    }
    container->SetTitle(QString());
    if (!reopen) {
        return kSaveAsOther;
    }
    if (asItself && !document.IsDefaultDocument() && !document.ReturnToFile(previous)) {
        // The record cannot go back to a file of its own (it was never written): it lets go of
        // the target, which the new container opens, once its views are gone.
        container->SetModified(false);
        container->SetCloseAfterSave();
        CloseAtOnce(container);
        record->DropRecord();
    }
    ReplaceContainerDocument(container, found.subsetId, target);
    return kSaveAsOther;
}

CContainer* CMainFrameBase::ReplaceContainerDocument(CContainer* old, uint16_t subsetId,
                                                     const CStr& target) {
    setUpdatesEnabled(false);
    QWidget* oldWindow = old->Wnd() ? old->Wnd()->Outer() : nullptr;
    const QPoint place = oldWindow ? oldWindow->pos() : QPoint();
    old->SetModified(false);
    if (old->IsNewRecord() || old->NeedsSaveAs()) {
        old->SetCloseAfterSave();
    }
    std::unique_ptr<CCoordSubset> record(
        CreateSubsetDocument(subsetId, CFileSpec(target), 4, true));
    CContainer* container = nullptr;
    if (record && record->IsOpen()) {
        container = OpenDocumentContainer(std::make_unique<CRecordDocument>(std::move(record)));
    }
    if (container) {
        old->NotifyObserversReplaced(container);
        if (container->Wnd()) {
            container->Wnd()->Outer()->move(place);
        }
        // The new container shows the form the user had; a method shows at most its second.
        int form = std::max(old->SelectedForm(), 0);
        const auto method = m_fileTypes.find(kMethodSubsetId);
        const auto own = m_fileTypes.find(subsetId);
        if (method != m_fileTypes.end() && own != m_fileTypes.end() &&
            PathExt(method->second.pattern.ToQString()) ==
                PathExt(own->second.pattern.ToQString())) {
            form = std::min(form, 1);
        }
        if (form != container->SelectedForm()) {
            container->SetForm(form);
        }
        container->NotifyObserversRefreshed();
    }
    setUpdatesEnabled(true);
    return container;
}

bool CMainFrameBase::SaveAsRegistered(CContainer* container, bool reopen) {
    const IContainerRecord* record = container ? container->GetRecord() : nullptr;
    if (record == nullptr || record->GetSubsetId() <= 0 ||
        m_fileTypes.count(static_cast<uint16_t>(record->GetSubsetId())) == 0) {
        return false;
    }
    const int result = SaveContainerAs(container, reopen);
    return result == kSaveAsSameFile || result == kSaveAsOther;
}

void CMainFrameBase::OnSaveAsCommand() {
    CContainer* container = GetActiveContainer();
    if (container == nullptr || container->GetRecord() == nullptr) {
        return;
    }
    if (container->HasErrors()) {
        Warn(1711, {});
        return;
    }
    const CStr path = CStr::FromQString(container->GetRecord()->GetFilePath());
    if (!FindFileTypeByExtension(path, nullptr).found) {
        Warn(1406, {FileName(path)});
        return;
    }
    const int result = SaveContainerAs(container, true);
    if (result == kSaveAsSameFile && container->IsNewRecord()) {
        container->SetNewRecord(false);
    } else if (result == kSaveAsOther) {
        // The saved file opened in a container of its own at this one's place: this one goes.
        QPointer<CMdiChildFrame> gone(container->Wnd());
        QMetaObject::invokeMethod(
            this,
            [this, gone]() {
                for (CContainer* c : std::vector<CContainer*>(m_boxes)) {
                    if (gone && c->Wnd() == gone) {
                        c->Close(false);
                    }
                }
            },
            Qt::QueuedConnection);
        m_client->viewport()->update();
    }
}

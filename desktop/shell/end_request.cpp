#include "desktop/shell/end_request.h"

#include <QDir>
#include <QFileInfo>

#include "desktop/records/coord_subset.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"

QString RecoveryPath(const QString& folder, const QString& fileName) {
    const QFileInfo info(fileName.isEmpty() ? QStringLiteral("Untitled") : fileName);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    QString path = folder + '/' + stem + suffix;
    for (int n = 1; QFileInfo::exists(path); ++n) {
        path = QStringLiteral("%1/%2-%3%4").arg(folder, stem).arg(n).arg(suffix);
    }
    return path;
}

SUnsavedOutcome KeepUnsavedDocuments(CMainFrameBase& frame, const QString& folder,
                                     bool dropUnkept) {
    SUnsavedOutcome outcome;
    for (CDocumentWindow* w : frame.OpenContainers()) {
        CShellDocument* document = w->Document();
        if (!document || !document->IsModified()) {
            continue;
        }
        const QString own = document->GetFilePath().ToQString();
        const QString copy = RecoveryPath(folder, QFileInfo(own).fileName());
        if (QDir().mkpath(folder) && document->SaveAs(CStr::FromQString(copy))) {
            document->SetModified(false);
            w->UpdateTitle();
            outcome.kept << copy;
        } else if (dropUnkept) {
            document->SetModified(false);
            outcome.dropped << own;
        } else {
            outcome.notKept << own;
        }
    }
    // The record containers of the libraries: a root container's record is written the same
    // way (its pages edit their parent's record, which the parent's copy holds once committed).
    for (CContainer* c : frame.OpenRecordContainers()) {
        if (c->GetParent() != nullptr || !c->IsModified()) {
            continue;
        }
        auto* record = dynamic_cast<CCoordSubsetRecord*>(c->GetRecord());
        const QString own = c->GetRecord() ? c->GetRecord()->GetFilePath() : QString();
        const QString copy = RecoveryPath(folder, QFileInfo(own).fileName());
        if (record && QDir().mkpath(folder) &&
            record->Document().CreateFile(CFileSpec(CStr::FromQString(copy)), false) != 0) {
            c->SetModified(false);
            outcome.kept << copy;
        } else if (dropUnkept) {
            c->SetModified(false);
            outcome.dropped << own;
        } else {
            outcome.notKept << own;
        }
    }
    return outcome;
}

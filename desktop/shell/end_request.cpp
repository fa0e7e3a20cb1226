/*
 * Saves modified documents as recovery copies so that a close need not ask about them.
 * KeepUnsavedDocuments walks the frame's open containers, gets a free name for each modified root
 * from RecoveryPath and files the document under kept, dropped or notKept.
 */
#include "desktop/shell/end_request.h"

#include <QDir>
#include <QFileInfo>

#include "desktop/records/coord_subset.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/shell_container.h"
#include "desktop/ui/container.h"

QString RecoveryPath(const QString& folder, const QString& fileName) {
    const QFileInfo info(fileName.isEmpty() ? QStringLiteral("Untitled") : fileName);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    QString path = folder + '/' + stem + suffix;
    for (int n = 1; QFileInfo::exists(path); ++n) {
        // Only the last extension is split off: with "a.tar.gz" taken, the next names tried are
        // "a.tar-1.gz" and "a.tar-2.gz".
        path = QStringLiteral("%1/%2-%3%4").arg(folder, stem).arg(n).arg(suffix);
    }
    return path;
}

SUnsavedOutcome KeepUnsavedDocuments(CMainFrameBase& frame, const QString& folder,
                                     bool dropUnkept) {
    SUnsavedOutcome outcome;
    // A root container's record is written to the copy (its pages edit their parent's record,
    // which the parent's copy holds once committed).
    for (CContainer* c : frame.OpenContainers()) {
        if (c->GetParent() != nullptr || !c->IsModified()) {
            continue;
        }
        CCoordSubset* record = StoreRecordOf(c);
        const QString own = c->GetRecord() ? c->GetRecord()->GetFilePath() : QString();
        const QString copy = RecoveryPath(folder, QFileInfo(own).fileName());
        // The order matters: the folder has to exist before CreateFile writes into it, and a
        // result of 0 counts as a failed copy.
        if (record && QDir().mkpath(folder) &&
            record->CreateFile(CFileSpec(CStr::FromQString(copy)), false) != 0) {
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

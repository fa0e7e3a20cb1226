/*
 * Forwards open requests to one process-wide opener; the answer is null until one is registered.
 */
#include "desktop/scripts/service/service_document.h"

namespace {

ServiceDocumentOpener& ServiceOpenerSlot() {
    static ServiceDocumentOpener opener;
    return opener;
}

}  // namespace

void SetServiceDocumentOpener(ServiceDocumentOpener opener) {
    ServiceOpenerSlot() = std::move(opener);
}

std::shared_ptr<CServiceTestDocument> OpenServiceDocument(uint32_t kind, const CFileSpec& file,
                                                          int32_t mode, bool report) {
    if (!ServiceOpenerSlot() || file.IsEmpty()) return nullptr;
    // Kind 1 stays 1; another kind, say 3, reaches the opener as 0.
    return ServiceOpenerSlot()(kind == 1 ? 1 : 0, file, mode, report);
}

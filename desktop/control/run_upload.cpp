/*
 * Builds the upload hooks of a sample and wraps the XML writer and the upload-info store in
 * lambdas that share ownership of it, so those two stay usable after the caller's pointer is gone.
 */
#include "desktop/control/run_upload.h"

#include "desktop/sample/sample.h"

CWebAccount::SUploadHooks MakeRunUploadHooks(const std::shared_ptr<CGasAdsSample>& sample,
                                             std::function<void(const CStr&)> warn,
                                             std::function<bool(const std::string&)> openPage) {
    if (!sample) return {};
    CWebAccount::SUploadHooks hooks =
        MakeSampleUploadHooks(*sample, std::move(warn), std::move(openPage));
    // The old hook is moved into the lambda before the field is overwritten, so the wrapper calls
    // the original and not itself.
    hooks.writeSampleXml = [sample, write = std::move(hooks.writeSampleXml)](
                               const std::string& path) { return write(path); };
    hooks.storeUploadInfo = [sample, store = std::move(hooks.storeUploadInfo)](
                                uint64_t sampleId, const CDateTime& modified) {
        store(sampleId, modified);
    };
    return hooks;
}

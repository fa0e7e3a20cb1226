#include "desktop/control/sample_events.h"

#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"

namespace {

class CSampleSaveForwarder : public ISampleEventListener {
public:
    void OnSampleFileSaved(const CFileSpec& fileSpec, CSubsetFile* file) override {
        CBaseEvtNotify<CSampleBase>::NotifySaved(fileSpec, file ? file->GetFileSpec() : fileSpec);
    }
};

}  // namespace

void ForwardSampleFileSaves() {
    // One for the process, registered once; it removes nothing when it goes at exit, since the
    // sample model's list may have gone before it.
    static CSampleSaveForwarder forwarder;
    static const bool registered = [] {
        AddSampleEventListener(&forwarder);
        return true;
    }();
    (void)registered;
}

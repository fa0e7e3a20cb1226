// The module's stored setups and data sets, loaded at the start of the module process and again
// when the desktop program has its data storage re-initialised.
#include "controller/analyzer.h"
#include "controller/message.h"
#include "controller/named_values.h"
#include "controller/option_text.h"
#include "controller/setup_options.h"

void CAnalyzer::LoadDataSetsFromDisk() {
    const std::string model = NNamedValues::ModelNumber(NNamedValues::kCurrentLanguage);
    SSetupOptions* setup = SSetupOptions::Instance();
    // Loaded and saved again at once, so that the file always exists in the current form (a
    // damaged one is kept aside by the load).
    setup->Load(model, GetSerialNumber());
    setup->Save(model, GetSerialNumber());
    setup->ApplyToRunSetup();
    // The last data set becomes the current one: the review, the reports and "Previous" free
    // space read it, and an analysis that a power failure interrupted is ended with its points.
    if (!m_cData.Load())
        CMessageQueue::Instance().Add(
            CMessageQueue::eErrors, CMessage(NamedText(3804) + " Data file", "unread, kept aside"));
}

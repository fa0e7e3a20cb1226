// The upload of a finished run's results: its hooks keep the run's sample.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/core/str.h"
#include "desktop/report/results_service.h"

class CGasAdsSample;

// The sample's upload hooks, each holding the sample: the run lets go of its sample when it ends,
// while the upload that writes its XML and stores the service's answer in it goes on for up to a
// minute. Empty hooks for no sample.
CWebAccount::SUploadHooks MakeRunUploadHooks(const std::shared_ptr<CGasAdsSample>& sample,
                                             std::function<void(const CStr&)> warn,
                                             std::function<bool(const std::string&)> openPage);

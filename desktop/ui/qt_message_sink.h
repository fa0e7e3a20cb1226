#pragma once
// The application log's message sink in the program: Qt message boxes owned by the main window.
#include "desktop/core/log.h"

class CQtMessageSink : public CMessageSink {
public:
    int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) override;
};

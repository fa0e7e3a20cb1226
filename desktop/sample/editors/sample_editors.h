// One call at start-up makes the sample's documents and parts and registers the forms of their
// editors.
#pragma once

// The sample, method and default-sample document kinds with all their parts (the degas
// conditions among them), and the form templates of every sample-part editor.
void RegisterSampleEditors();

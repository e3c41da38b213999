#pragma once
// The program's modules: parts built as shared objects that it loads only when it needs them
// (the PDF library, the print service), so that no other run pays for loading what they link.
// They are looked for beside the running program, where the build puts them, and where they are
// installed beside it (bin/../lib/morvane/modules), and nowhere else: a module is code.

#include <string>

namespace morvane {

// The named entry of the module, or nullptr with what went wrong in `failure`.
void* programModuleEntry(const char* module, const char* entry, std::string& failure);

}  // namespace morvane

// Feeds arbitrary bytes to the rule of names, as an older program's store or a careless hand may
// hold them: the rule applied to its own name changes nothing, the name keeps nothing that draws
// nothing and no combining mark without a base, and the escaped form of the bytes holds nothing
// unseen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/name_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string fault = NameRuleFault(std::string(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}

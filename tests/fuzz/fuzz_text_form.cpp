// Fuzz target: the reader of a database's text form, and the text
// difference. A text that reads is written again and must read back to the
// same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registry/family_registry.h"
#include "textform/text_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tavrin::ParsedTextForm parsed;
    tavrin::TextFormError error;
    if (tavrin::parseTextForm(text, parsed, error)) {
        const tavrin::FamilyDescriptor* family = tavrin::familyByCliName(parsed.family);
        if (!family) std::abort();
        const std::string again =
            tavrin::formatTextForm(family->traits, parsed.itemLines, parsed.files);
        tavrin::ParsedTextForm second;
        if (!tavrin::parseTextForm(again, second, error)) std::abort();
        if (second.files.files.size() != parsed.files.files.size()) std::abort();
        for (std::size_t i = 0; i < second.files.files.size(); ++i) {
            if (second.files.files[i].name != parsed.files.files[i].name ||
                second.files.files[i].data != parsed.files.files[i].data)
                std::abort();
        }
    }
    // The difference of the text with its own halves walks both block lists.
    (void)tavrin::diffTextForms(text.substr(0, size / 2), text.substr(size / 2));
    return 0;
}

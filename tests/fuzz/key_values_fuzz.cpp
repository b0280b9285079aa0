// Fuzzes the reader of Steam's text files (libraryfolders.vdf,
// appmanifest_*.acf) with arbitrary bytes. On every input, besides the
// sanitizers' own checks: a refused text gives a reason naming its line and
// leaves the pairs untouched; a read one writes a text that reads back as
// the same pairs.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/key_values.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<KeyValue> pairs{KeyValue{"kept", "", false, {}}};
    std::string error;
    if (!parse_key_values(text, pairs, error)) {
        FUZZ_CHECK(error.compare(0, 5, "line ") == 0);
        FUZZ_CHECK(pairs.size() == 1 && pairs[0].key == "kept");
        return 0;
    }
    const std::string written = key_values_text(pairs);
    std::vector<KeyValue> again;
    FUZZ_CHECK(parse_key_values(written, again, error));
    FUZZ_CHECK(key_values_text(again) == written);
    return 0;
}

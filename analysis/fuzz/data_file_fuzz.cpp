// The data file reader on any bytes: split at an arbitrary point, fed in two
// pieces, it must neither crash nor report lines out of order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/data_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talvoren::analysis;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::uint64_t last_line = 0;
    std::uint64_t records = 0;
    const auto in_order = [&last_line](std::uint64_t line) {
        if (line < last_line) std::abort();
        last_line = line;
    };
    DataFileVerifier verifier({[&](const Finding& f) { (void)f; }, [&](const CheckedStretch& s) { in_order(s.line); },
                               [&](const CheckedRecord& r) {
                                   in_order(r.line);
                                   ++records;
                               }});
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    verifier.feed(bytes.substr(0, cut));
    verifier.feed(bytes.substr(cut));
    verifier.finish();
    if (records != verifier.totals().records) std::abort();
    (void)verifier.summary();
    return 0;
}

/*
 * Supplies the target and rate options of a command and prints a checked header with what its
 * target means in work. The Add functions register the options and store their pointers in the
 * argument structs; ChosenTarget and ReadRate go through those pointers, so registration and
 * parsing have to come first. PrintBlockLines turns the target into expected hashes and times, at
 * the given rate or at one it measures on the spot.
 */
#include "cli/block_lines.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <thread>

#include "block_header/difficulty.h"
#include "cli/run.h"
#include "engine/mining.h"

namespace talvoren::cli {

namespace {

// setw holds for the next item only: the name is padded to 20 columns and the value keeps its own
// length.
void Line(const std::string& name, const std::string& value) {
    std::cout << std::left << std::setw(20) << name << value << '\n';
}

// Reads two digits a byte. Bytes without digits stay 0 and an odd last digit is dropped, so "0a1"
// gives 0a followed by zeros.
HeaderBytes BytesOf(const std::string& hex) {
    HeaderBytes h{};
    for (std::size_t i = 0; i < h.size() && 2 * i + 1 < hex.size(); ++i)
        std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, h[i], 16);
    return h;
}

// Long enough for a steady rate, short enough not to hold up a check.
constexpr std::chrono::milliseconds kMeasuring{250};

}  // namespace

void AddTargetOptions(CLI::App& command, TargetArgs& args) {
    // Registered before --bits, whose excludes call needs this pointer to rule out giving both
    // options.
    args.zero_bits_opt =
        command.add_option("--zero-bits", args.zero_bits, "Target: N leading zero bits of the block hash, 1 to 64")
            ->type_name("N");
    args.bits_opt = command
                        .add_option("--bits", args.bits,
                                    "Target: a compact bits value, 8 hex digits (1903a30c); default: the "
                                    "header's bits field")
                        ->type_name("XXXXXXXX")
                        ->excludes(args.zero_bits_opt);
}

std::optional<std::string> ChosenTarget(const TargetArgs& args) {
    if (*args.zero_bits_opt)
        return ZeroBitsTargetHex(static_cast<int>(ReadWholeNumber(args.zero_bits, "--zero-bits", 1, 64)));
    if (*args.bits_opt) {
        const std::string& t = args.bits;
        std::uint32_t bits = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), bits, 16);
        // from_chars stops quietly at the first character that is no digit, so success alone is
        // not enough: 1903a30 fails on its length, and 1903a30g because the end was not reached.
        if (t.size() != 8 || ec != std::errc() || end != t.data() + t.size())
            throw CLI::ValidationError("--bits", "'" + t + "' is not 8 hex digits");
        const auto target = CompactTarget(bits);
        if (!target) throw CLI::ValidationError("--bits", t + " gives no target (negative or beyond 256 bits)");
        return target;
    }
    return std::nullopt;
}

void AddRateOption(CLI::App& command, RateArgs& args) {
    args.rate_opt =
        command
            .add_option("--rate", args.rate,
                        "Give the expected time at R hashes a second, a whole number from 1; default: this "
                        "machine's mining rate, measured for a quarter of a second on one core and on every core")
            ->type_name("R");
}

// None means that no rate was given, and PrintBlockLines then measures one.
std::optional<long double> ReadRate(const RateArgs& args) {
    if (!*args.rate_opt) return std::nullopt;
    return static_cast<long double>(ReadWholeNumber(args.rate, "--rate", 1, std::uint64_t{1} << 62));
}

void PrintBlockLines(const BlockCheckResult& r, std::optional<long double> rate) {
    for (const HeaderField& f : r.fields) {
        Line(f.name, f.text);
        Line("  as hashed", f.bytes);
    }
    Line("header bytes", r.header_bytes);
    Line("first digest", r.first_digest);
    Line("second digest", r.second_digest);
    Line("block hash", r.block_hash);
    Line("target", r.target.empty() ? "none" : r.target);
    Line("leading zero bits", std::to_string(r.leading_zero_bits));
    // Without a target there is no work to express, and only the reason follows.
    if (!r.target.empty()) {
        const long double hashes = ExpectedHashes(r.target);
        Line("difficulty", DifficultyText(Difficulty(r.target)));
        Line("expected hashes", ExpectedHashesText(hashes));
        if (rate) {
            std::cout << ExpectedTimeLine(hashes, *rate) << '\n';
        } else {
            const HeaderBytes header = BytesOf(r.header_bytes);
            // hardware_concurrency may return 0 when the number is unknown; that counts as one
            // core.
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            const double one = MeasureMiningRate(header, 1, kMeasuring);
            std::cout << ExpectedTimeLine(hashes, std::round(one)) << " (one core)\n";
            if (cores > 1) {
                const double all = MeasureMiningRate(header, cores, kMeasuring);
                std::cout << ExpectedTimeLine(hashes, std::round(all)) << " (" << cores << " cores)\n";
            }
        }
    }
    std::cout << r.reason << '\n';
}

}  // namespace talvoren::cli

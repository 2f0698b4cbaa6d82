#pragma once
// The Block check page's "Mine" section without the toolkit: a header's six
// fields as typed, a target (the header's bits, or N zero bits), and a run
// of the miner over every core; the view polls it a few times a second for
// progress and shows the found header as the check shows one.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "block_header/block_check.h"
#include "engine/mining.h"

namespace talvoren::forms {

enum class MineField { Version, PreviousHash, MerkleRoot, Time, Bits, Nonce };
inline constexpr std::size_t kMineFields = 6;

struct MineStatus {
    bool running = false;
    std::uint64_t hashes = 0;
    double rate = 0;                 // headers a second so far
    std::string time_left;           // on average, at that rate ("3.5 minutes"); empty once ended
    std::uint32_t time = 0;          // the time field now being mined
    std::vector<std::string> rolls;  // each time the nonces ran out, in order
    // Once the run has ended: the found header checked at the target, or
    // why nothing was found.
    std::optional<BlockCheckResult> found;
    std::string message;
};

class MineModel {
public:
    // clock: seconds on any steady scale (a fake one in tests).
    explicit MineModel(std::function<double()> clock);
    ~MineModel();

    // The fields as the check shows them: version as hashed, hashes and
    // words most significant first, the nonce in decimal.
    void setField(MineField field, std::string text);
    const std::string& field(MineField field) const { return fields_[static_cast<std::size_t>(field)]; }
    // Takes the fields of a checked header.
    void takeFields(const BlockCheckResult& checked);

    // 0: the header's bits field; 1 to 64: that many zero bits.
    void setZeroBits(int zero_bits) { zero_bits_ = zero_bits; }
    int zeroBits() const { return zero_bits_; }
    void setThreads(unsigned threads) { threads_ = threads; }

    // The target chosen, its difficulty and expected hashes, as lines; empty
    // when the fields do not decode.
    std::string targetSummary() const;

    // Starts mining; false with the reason in status().message when the
    // fields do not decode or give no target.
    bool start();
    void stop();
    // Waits up to milliseconds for the run to end; whether it has.
    bool waitFor(int milliseconds);
    // Progress since the start; after the end, the result.
    MineStatus poll();
    bool running() const { return miner_ != nullptr; }

    // The found header's 80 bytes, for the Rounds tab; empty when none.
    std::string foundBytes() const { return found_bytes_; }

private:
    std::optional<std::string> target() const;
    BlockCheckResult checkFields(const std::optional<std::string>& chosen) const;

    std::function<double()> clock_;
    std::array<std::string, kMineFields> fields_;
    int zero_bits_ = 0;
    unsigned threads_ = 1;
    std::unique_ptr<Miner> miner_;
    MiningJob job_;
    std::string target_;
    double started_ = 0;
    std::uint64_t rolls_told_ = 0;
    MineStatus status_;
    std::string found_bytes_;
};

}  // namespace talvoren::forms

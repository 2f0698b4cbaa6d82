/*
 * Runs one mining job at a time for a view that polls it. start() decodes the typed fields into a
 * job and launches the Miner, and poll() turns its progress into a MineStatus. poll() is also what
 * closes a run: once the miner has ended, it takes the result, destroys the miner and writes the
 * final message. stop() and waitFor() leave that to poll(), so a caller must poll once more after
 * the end. A non-null miner_ therefore means a run whose result has not been collected.
 */
#include "forms/rounds/mine_model.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "block_header/difficulty.h"
#include "hexword/hexword.h"

namespace talvoren::forms {

namespace {

// Two lowercase digits a byte, by the engine's own conversion.
std::string HexOf(const unsigned char* data, std::size_t n) {
    std::string out;
    TextToHex(std::string_view(reinterpret_cast<const char*>(data), n), out);
    return out;
}

template <std::size_t N>
std::array<unsigned char, N> BytesOf(const std::string& hex) {
    // Starts as zeros, so short input leaves the remaining bytes zero and surplus digits are
    // ignored. For "0a1b", i = 0 and i = 1 read 0a and 1b, and i = 2 stops because 5 is not below
    // 4.
    std::array<unsigned char, N> out{};
    for (std::size_t i = 0; i < N && 2 * i + 1 < hex.size(); ++i)
        std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, out[i], 16);
    return out;
}

// The check of the header at its target, its nonce in decimal as typed.
BlockCheckResult CheckHeader(const HeaderBytes& header, const std::string& target) {
    // CheckBlock() takes the nonce apart from the other fields, so its digits are cut from the
    // header text and it is passed in decimal.
    const std::string text = HeaderTextOfBytes(HexOf(header.data(), header.size()));
    return CheckBlock(std::string_view(text).substr(0, kHeaderDigitsWithoutNonce), std::to_string(HeaderNonce(header)),
                      target);
}

}  // namespace

MineModel::MineModel(std::function<double()> clock) : clock_(std::move(clock)) {
    // hardware_concurrency() may return 0 when the number is unknown; the run still needs one
    // thread.
    threads_ = std::max(1u, std::thread::hardware_concurrency());
    takeFields(CheckReferenceBlock("0"));
}

MineModel::~MineModel() = default;

void MineModel::setField(MineField field, std::string text) {
    fields_[static_cast<std::size_t>(field)] = std::move(text);
}

void MineModel::takeFields(const BlockCheckResult& checked) {
    // An undecoded or incomplete check changes nothing, so the fields already there survive.
    if (!checked.decoded || checked.fields.size() < kMineFields) return;
    // Stops one short of the end because the last field, the nonce, is kept in decimal and is
    // taken from the header bytes below.
    for (std::size_t i = 0; i + 1 < kMineFields; ++i) fields_[i] = checked.fields[i].text;
    fields_[kMineFields - 1] = std::to_string(HeaderNonce(BytesOf<80>(checked.header_bytes)));
}

std::optional<std::string> MineModel::target() const {
    // No value tells CheckBlock() to use the target in the header's own bits field.
    if (zero_bits_ > 0) return ZeroBitsTargetHex(zero_bits_);
    return std::nullopt;
}

BlockCheckResult MineModel::checkFields(const std::optional<std::string>& chosen) const {
    std::string header;
    for (std::size_t i = 0; i + 1 < kMineFields; ++i) header += fields_[i];
    return CheckBlock(header, field(MineField::Nonce), chosen);
}

std::string MineModel::targetSummary() const {
    const BlockCheckResult r = checkFields(target());
    if (!r.decoded || r.target.empty()) return {};
    const std::string name = zero_bits_ > 0 ? std::to_string(zero_bits_) + " zero bits" : "bits " + r.fields[4].text;
    return name + ": difficulty " + DifficultyText(Difficulty(r.target)) + ", expected hashes " +
           ExpectedHashesText(ExpectedHashes(r.target));
}

bool MineModel::start() {
    // A second start leaves the current run alone. This also holds for a run that has ended but
    // has not been polled since.
    if (miner_) return true;
    status_ = MineStatus{};
    found_bytes_.clear();
    const BlockCheckResult r = checkFields(target());
    if (!r.decoded) {
        status_.message = r.reason;
        return false;
    }
    if (r.target.empty()) {
        status_.message = "the bits field " + r.fields[4].text + " gives no target; choose a number of zero bits";
        return false;
    }
    // Kept for the whole run: the fields and zero bits may be edited while it goes on, and the
    // time left and the final check must still use the target being mined.
    target_ = r.target;
    job_ = MiningJob{};
    job_.header = BytesOf<80>(r.header_bytes);
    job_.target = BytesOf<32>(r.target);
    job_.threads = threads_;
    rolls_told_ = 0;
    miner_ = std::make_unique<Miner>(job_);
    try {
        miner_->start();
    } catch (const std::system_error& e) {
        // Dropping the miner makes running() false again, so a later start() can try afresh.
        miner_.reset();
        status_.message = std::string("a mining thread could not be started: ") + e.what();
        return false;
    }
    started_ = clock_();
    status_.running = true;
    status_.time = HeaderTime(job_.header);
    status_.message =
        "mining from time " + HexWord::fromValue(status_.time).str() + " nonce " + field(MineField::Nonce);
    return true;
}

void MineModel::stop() {
    if (miner_) miner_->requestStop();
}

bool MineModel::waitFor(int milliseconds) {
    return !miner_ || miner_->waitFor(std::chrono::milliseconds(milliseconds));
}

MineStatus MineModel::poll() {
    if (!miner_) return status_;
    const auto tell_rolls = [this](std::uint64_t tried_below) {
        // The first roll comes early when the starting nonce is not 0. Starting 10 below
        // kNonceSpace, it falls after 10 headers and the next after 10 + kNonceSpace. The loop
        // catches up if several rolls passed between two polls, and rolls_told_ keeps each from
        // being told twice.
        const std::uint64_t first_roll = kNonceSpace - HeaderNonce(job_.header);
        while (first_roll + rolls_told_ * kNonceSpace <= tried_below) {
            status_.rolls.push_back(
                NoncesRanOutLine(HeaderTime(job_.header) + static_cast<std::uint32_t>(rolls_told_)));
            ++rolls_told_;
        }
        status_.time = HeaderTime(job_.header) + static_cast<std::uint32_t>(rolls_told_);
    };
    // A wait of zero only asks whether the run is over and does not block the view. If it ends
    // just after this line, the next poll collects the result.
    const bool ended = miner_->waitFor(std::chrono::milliseconds(0));
    const MiningProgress p = miner_->progress();
    const double seconds = clock_() - started_;
    status_.hashes = p.hashes;
    // The first poll may come before the clock has moved, so the division is guarded.
    status_.rate = seconds > 0 ? static_cast<double>(p.hashes) / seconds : 0.0;
    // Each header is a fresh chance, so the time left on average is the
    // whole expected time at the rate, however long the run has gone.
    status_.time_left = status_.rate > 0 ? DurationText(ExpectedHashes(target_) / status_.rate) : std::string();
    tell_rolls(p.tried_below);
    if (!ended) return status_;

    // The result is copied before the miner is destroyed; later polls return the stored status_.
    const MiningResult r = miner_->result();
    miner_.reset();
    status_.running = false;
    status_.hashes = r.hashes;
    // Nothing is left to wait for once the run has ended.
    status_.time_left.clear();
    // The final position can lie beyond the progress read above, so any remaining rolls are told
    // now.
    tell_rolls(r.position);
    if (r.found) {
        status_.found = CheckHeader(r.header, target_);
        // Raw bytes may include zeros, so the length is given explicitly.
        found_bytes_.assign(reinterpret_cast<const char*>(r.header.data()), r.header.size());
        status_.message = "found at time " + HexWord::fromValue(HeaderTime(r.header)).str() + " nonce " +
                          std::to_string(HeaderNonce(r.header)) + " after " +
                          GroupedCount(static_cast<long double>(r.hashes)) + " hashes";
    } else {
        status_.message = "stopped after " + GroupedCount(static_cast<long double>(r.hashes)) +
                          " hashes; the next header to try: time " + HexWord::fromValue(HeaderTime(r.header)).str() +
                          " nonce " + std::to_string(HeaderNonce(r.header));
    }
    return status_;
}

}  // namespace talvoren::forms

/*
 * Holds one recorded hash, an optional second one and a place in the first, and answers what the
 * page shows at that place. The place is a block and a step, 0 to 63 for the rounds and 64 for the
 * final addition, and the moves keep it inside the first hash. The per-round differences are
 * worked out when a recording changes, not when they are read. Free functions below pick words out
 * of a block and convert between bytes and hex.
 */
#include "forms/rounds/rounds_model.h"

#include <algorithm>

namespace talvoren::forms {

// Compares values only. Same is tested first, so a word equal both to its old value and to its
// left neighbour's counts as Same; the first word has no left neighbour and is never Moved.
std::array<WordChange, 8> WordChanges(const std::array<HexWord, 8>& before, const std::array<HexWord, 8>& after) {
    std::array<WordChange, 8> changes{};
    for (std::size_t i = 0; i < 8; ++i) {
        if (after[i] == before[i])
            changes[i] = WordChange::Same;
        else if (i > 0 && after[i] == before[i - 1])
            changes[i] = WordChange::Moved;
        else
            changes[i] = WordChange::New;
    }
    return changes;
}

// Any second hash stays and is compared anew, as the old differences belong to the replaced
// recording.
void RoundsModel::show(const HashSource& source) {
    first_ = RecordHash(source);
    block_ = 0;
    step_ = 0;
    if (second_) differences_ = CompareRounds(*first_, *second_);
}

// May come before show: the differences then stay empty until show fills them.
void RoundsModel::compareWith(const HashSource& source) {
    second_ = RecordHash(source);
    differences_ = first_ ? CompareRounds(*first_, *second_) : decltype(differences_){};
}

void RoundsModel::stopComparing() {
    second_.reset();
    differences_.clear();
}

// A block has 65 steps, so from step 64 the move goes to step 0 of the next block. atEnd has
// already ruled out the last block there.
bool RoundsModel::forward() {
    if (!first_ || atEnd()) return false;
    if (step_ < kFinalAddition) {
        ++step_;
    } else {
        ++block_;
        step_ = 0;
    }
    return true;
}

bool RoundsModel::back() {
    if (!first_ || (block_ == 0 && step_ == 0)) return false;
    if (step_ > 0) {
        --step_;
    } else {
        --block_;
        step_ = kFinalAddition;
    }
    return true;
}

// 64 is held to 63 here; the final addition is reached through toFinalAddition.
void RoundsModel::jump(int round) { step_ = std::clamp(round, 0, kRounds - 1); }

// Wraps: with 3 blocks, block 2 is followed by block 0. The early return also keeps the remainder
// from dividing by a count of zero when there is no hash.
void RoundsModel::nextBlock() {
    if (!first_) return;
    block_ = (block_ + 1) % blockCount();
    step_ = 0;
}

// True without a hash as well.
bool RoundsModel::atEnd() const { return !first_ || (block_ + 1 >= blockCount() && step_ == kFinalAddition); }

const std::array<HexWord, 8>& RoundsModel::before() const { return WordsBefore(currentBlock(), round()); }

const BlockRecording* RoundsModel::secondBlock() const {
    if (!second_ || block_ >= second_->blocks.size()) return nullptr;
    return &second_->blocks[block_];
}

// Null when not comparing, as the list is then empty, and for a block the list does not reach.
const std::array<RoundDifference, 64>* RoundsModel::blockDifferences() const {
    return block_ < differences_.size() ? &differences_[block_] : nullptr;
}

std::optional<RoundDifference> RoundsModel::difference() const {
    const auto* d = blockDifferences();
    if (!d) return std::nullopt;
    return (*d)[static_cast<std::size_t>(round())];
}

std::optional<int> RoundsModel::digestDifference() const {
    if (!first_ || !second_) return std::nullopt;
    return DifferingBits(first_->digest, second_->digest);
}

std::optional<Digest> RoundsModel::digestXor() const {
    if (!first_ || !second_) return std::nullopt;
    return DigestXor(first_->digest, second_->digest);
}

const std::array<HexWord, 8>& WordsBefore(const BlockRecording& b, int round) {
    return round == 0 ? b.start : b.rounds[static_cast<std::size_t>(round - 1)].abcdefgh;
}

// Relies on the order of RoundRow: its first eight values are also the indices of a..h. The
// pointer leads into b, or into the constant table for K, so it must not outlive b. W is the
// default case.
const HexWord* RowWord(const BlockRecording& b, int round, RoundRow row, bool before) {
    const RoundWords& w = b.rounds[static_cast<std::size_t>(round)];
    const auto index = static_cast<std::size_t>(row);
    if (index < 8) return &(before ? WordsBefore(b, round) : w.abcdefgh)[index];
    if (before) return nullptr;
    switch (row) {
    case RoundRow::S1: return &w.S1;
    case RoundRow::Ch: return &w.ch;
    case RoundRow::T1: return &w.T1;
    case RoundRow::S0: return &w.S0;
    case RoundRow::Maj: return &w.maj;
    case RoundRow::T2: return &w.T2;
    case RoundRow::K: return &kRoundConstants[static_cast<std::size_t>(round)];
    default: return &b.W[static_cast<std::size_t>(round)];
    }
}

Digest DigestXor(const Digest& x, const Digest& y) {
    Digest out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = XorWords(x[i], y[i]);
    return out;
}

// high holds the first digit of a pair, or -1 between pairs. "6a 0F" gives 6 * 16 + 10 = 106, then
// 15, while "6 a" fails at the blank and "6a0" at the end. Empty input gives empty bytes, not
// nullopt.
std::optional<std::string> BytesOfHex(std::string_view typed) {
    std::string bytes;
    int high = -1;
    for (const char c : typed) {
        if (c == ' ' || c == '\t') {
            if (high >= 0) return std::nullopt;  // a blank inside a pair
            continue;
        }
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            bytes += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return bytes;
}

std::string HexOfBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xff would be negative and index before the digits;
        // as unsigned it splits into 15 and 15, "ff".
        const auto u = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += kDigits[u >> 4];
        out += kDigits[u & 15];
    }
    return out;
}

}  // namespace talvoren::forms

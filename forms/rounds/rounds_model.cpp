#include "forms/rounds/rounds_model.h"

#include <algorithm>

namespace talvoren::forms {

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

void RoundsModel::show(const HashSource& source) {
    first_ = RecordHash(source);
    block_ = 0;
    round_ = 0;
    if (second_) differences_ = CompareRounds(*first_, *second_);
}

void RoundsModel::compareWith(const HashSource& source) {
    second_ = RecordHash(source);
    differences_ = first_ ? CompareRounds(*first_, *second_) : decltype(differences_){};
}

void RoundsModel::stopComparing() {
    second_.reset();
    differences_.clear();
}

bool RoundsModel::forward() {
    if (!first_ || atEnd()) return false;
    if (round_ < kRounds - 1) {
        ++round_;
    } else {
        ++block_;
        round_ = 0;
    }
    return true;
}

bool RoundsModel::back() {
    if (!first_ || (block_ == 0 && round_ == 0)) return false;
    if (round_ > 0) {
        --round_;
    } else {
        --block_;
        round_ = kRounds - 1;
    }
    return true;
}

void RoundsModel::jump(int round) { round_ = std::clamp(round, 0, kRounds - 1); }

void RoundsModel::nextBlock() {
    if (!first_) return;
    block_ = (block_ + 1) % blockCount();
    round_ = 0;
}

bool RoundsModel::atEnd() const { return !first_ || (block_ + 1 >= blockCount() && round_ == kRounds - 1); }

const std::array<HexWord, 8>& RoundsModel::before() const {
    const BlockRecording& b = currentBlock();
    return round_ == 0 ? b.start : b.rounds[static_cast<std::size_t>(round_ - 1)].abcdefgh;
}

const BlockRecording* RoundsModel::secondBlock() const {
    if (!second_ || block_ >= second_->blocks.size()) return nullptr;
    return &second_->blocks[block_];
}

const std::array<RoundDifference, 64>* RoundsModel::blockDifferences() const {
    return block_ < differences_.size() ? &differences_[block_] : nullptr;
}

std::optional<RoundDifference> RoundsModel::difference() const {
    const auto* d = blockDifferences();
    if (!d) return std::nullopt;
    return (*d)[static_cast<std::size_t>(round_)];
}

std::optional<int> RoundsModel::digestDifference() const {
    if (!first_ || !second_) return std::nullopt;
    return DifferingBits(first_->digest, second_->digest);
}

}  // namespace talvoren::forms

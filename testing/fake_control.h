#pragma once
// The window a search runs for, without a window: the message and limit are
// set by the test, and every hash shown is kept with the run as it stood.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/message.h"
#include "engine/ports.h"
#include "engine/run_state.h"
#include "engine/search.h"

namespace talvoren::testing {

struct FakeControl : ControlPort {
    struct Shown {
        RunState state;
        std::string message;  // as typed when the hash was shown
        std::string padded;
        std::string digest;  // 64 hex digits
        HashOutcome outcome;
    };

    std::string typed_message;
    std::int64_t typed_limit = 0;
    std::vector<Shown> shown;

    std::string message() const override { return typed_message; }
    std::int64_t limit(Host&) override { return typed_limit; }
    void showHash(const ShownHash& hash) override {
        shown.push_back({hash.state, typed_message, std::string(hash.padded), DigestText(hash.digest), hash.outcome});
    }

    // The latest hash shown, and the latest block.
    const Shown& last() const { return shown.back(); }
    const Shown& lastBlock() const {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->outcome.block) return *it;
        return shown.back();
    }
};

}  // namespace talvoren::testing

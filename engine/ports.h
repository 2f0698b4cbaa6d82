#pragma once
// What the search needs from the outside world: the control form's fields,
// the result lines, and the clock, calendar, event-loop yield and a way to
// tell the user something. The windows implement them, talvoren-cli search
// its result lines and host; tests script them.

#include <chrono>
#include <string>
#include <string_view>

namespace talvoren {

// Fields of the control form that the search reads or writes.
enum class Field {
    Message,          // the message typed
    Nonce,            // the nonce being hashed
    PaddedMessage,    // the message and nonce as padded hex
    FirstWordNumber,  // the latest digest's first word as a number
    Hash,             // the latest digest
    Hashes,           // hashes since the last reset
    MinimumNumber,    // first word of the latest block, as a number
    MinimumWord,      // the same as a hex word
    DeltaTime,        // seconds from the first to the latest block
    BlockNumber,      // blocks since the last reset
    SecondsPerHash,
    SecondsPerBlock,
    Volume,
    AverageVolume,
    BlockNonce,  // nonce of the latest block
    Limit,       // the limit as a decimal number
    LowLimit,    // the limit as a fraction of ffffffff
};

class ControlPort {
public:
    virtual ~ControlPort() = default;
    virtual std::string text(Field f) const = 0;
    // Same notification rule as a typed change: a different text runs the
    // field's change handler at once; the same text runs nothing.
    virtual void setText(Field f, std::string_view value) = 0;
};

class ResultPort {
public:
    virtual ~ResultPort() = default;
    // Lines 0-8 take lines 1-9, line 9 takes the record.
    virtual void addRecord(std::string_view record) = 0;
};

class Host {
public:
    virtual ~Host() = default;
    virtual double secondsSinceMidnight() = 0;          // local time, with fraction
    virtual std::chrono::sys_days today() = 0;          // local calendar date
    virtual void yield() = 0;                           // let pending user events run
    virtual void report(std::string_view message) = 0;  // a clear message for the user
};

}  // namespace talvoren

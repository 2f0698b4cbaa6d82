#pragma once
// What the search needs from the outside world: the window it runs for, the
// result lines, and the clock, calendar, event-loop yield and a way to tell
// the user something. The windows implement them, talvoren-cli search
// its result lines and host; tests script them.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvoren {

// One reading of the local clock: the date and the time of day together, so
// that a reading at midnight never pairs one day's time with the next date.
struct LocalTime {
    std::chrono::sys_days day{};
    double seconds = 0;  // since midnight, with fraction
    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

class Host {
public:
    virtual ~Host() = default;
    virtual LocalTime now() = 0;  // the local date and time, in one reading
    virtual void yield() = 0;     // let pending user events run
    // Whether yield would let events run now; once true, it stays true until
    // yield has let them run. The windows' search asks after every hash and
    // readies what events may look at only when they are due; by default
    // they are due every time.
    virtual bool eventsDue() { return true; }
    virtual void report(std::string_view message) = 0;  // a clear message for the user
};

struct ShownHash;  // engine/search.h

// The window a run of the search belongs to: it gives the run its message
// and limit as typed, and shows each hash the run judges, formatting its own
// fields.
class ControlPort {
public:
    virtual ~ControlPort() = default;
    // The message as typed now; the run takes it afresh for every hash, so
    // a message typed during a run is hashed from the next hash on.
    virtual std::string message() const = 0;
    // The limit as the run starts: a value outside what the run can use is
    // reported through host and clamped.
    virtual std::int64_t limit(Host& host) = 0;
    // One hash judged, before its record (if it is a block) is added.
    virtual void showHash(const ShownHash& hash) = 0;
};

class ResultPort {
public:
    virtual ~ResultPort() = default;
    // Lines 0-8 take lines 1-9, line 9 takes the record.
    virtual void addRecord(std::string_view record) = 0;
};

}  // namespace talvoren
